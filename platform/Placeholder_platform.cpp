// placeholder; replaced as the folder fills
namespace kestrane { void platform_placeholder() {} }
