// placeholder; replaced as the folder fills
namespace kestrane { void searchlist_placeholder() {} }
