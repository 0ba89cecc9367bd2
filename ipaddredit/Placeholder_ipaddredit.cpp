// placeholder; replaced as the folder fills
namespace kestrane { void ipaddredit_placeholder() {} }
