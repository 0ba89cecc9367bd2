// placeholder; replaced as the folder fills
namespace kestrane { void rules_placeholder() {} }
