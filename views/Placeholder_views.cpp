// placeholder; replaced as the folder fills
namespace kestrane { void views_placeholder() {} }
