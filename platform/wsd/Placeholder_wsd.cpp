// placeholder; replaced as the folder fills
namespace kestrane { void wsd_placeholder() {} }
