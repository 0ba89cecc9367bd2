// placeholder; replaced as the folder fills
namespace kestrane { void search_placeholder() {} }
