// placeholder; replaced as the folder fills
namespace kestrane { void smb_placeholder() {} }
