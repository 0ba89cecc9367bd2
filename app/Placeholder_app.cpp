// placeholder; replaced as the folder fills
namespace kestrane { void app_placeholder() {} }
