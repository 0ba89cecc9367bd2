// placeholder; replaced as the folder fills
namespace kestrane { void desktop_placeholder() {} }
