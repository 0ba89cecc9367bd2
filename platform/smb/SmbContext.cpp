#include "SmbContext.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrane::smb {

namespace {

void CopyField(char *dst, int dstLen, const char *src)
{
    if (dst == nullptr || dstLen <= 0)
        return;
    std::strncpy(dst, src, size_t(dstLen) - 1);
    dst[dstLen - 1] = '\0';
}

// Settings the browse needs whatever the user's smb.conf says: a NetBIOS name cache would
// survive between runs (a stale entry makes a vanished master look like an empty list).
// Loaded from an anonymous in-memory file; nothing is written to disk.
bool LoadOverrides(SMBCCTX *ctx)
{
    static const char text[] = "[global]\n\tname cache timeout = 0\n";
    const int fd = memfd_create("kestrane-smb", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write(fd, text, sizeof text - 1) == ssize_t(sizeof text - 1);
    if (ok) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        ok = smbc_setConfiguration(ctx, path) == 0;
    }
    close(fd);
    return ok;
}

} // namespace

SmbContext::SmbContext(const ContextSettings &settings)
{
    SMBCCTX *raw = smbc_new_context();
    if (raw == nullptr) {
        m_initError = errno != 0 ? errno : ENOMEM;
        return;
    }
    std::unique_ptr<SMBCCTX, Free> ctx(raw);
    smbc_setOptionUserData(raw, this);
    smbc_setFunctionAuthDataWithContext(raw, &SmbContext::AuthTrampoline);
    smbc_setOptionNoAutoAnonymousLogin(raw, 0);
    smbc_setOptionUseKerberos(raw, 0);
    smbc_setOptionFallbackAfterKerberos(raw, 1);
    // Ask every local master browser, not only the first that answers: each knows its own
    // workgroup best.
    smbc_setOptionBrowseMaxLmbCount(raw, 0);
    smbc_setOptionUrlEncodeReaddirEntries(raw, 0);
    smbc_setTimeout(raw, settings.timeoutMs);
    if (settings.debugLevel > 0) {
        smbc_setDebug(raw, settings.debugLevel);
        smbc_setOptionDebugToStderr(raw, 1);
    }
    if (smbc_init_context(raw) == nullptr) {
        m_initError = errno != 0 ? errno : EINVAL;
        return;
    }
    if (!settings.configFile.empty() && smbc_setConfiguration(raw, settings.configFile.c_str()) != 0) {
        m_initError = ENOENT;
        return;
    }
    if (!LoadOverrides(raw)) {
        m_initError = EIO;
        return;
    }
    // Workgroup and server lists exist only in SMB1; with a newer protocol the library
    // returns an empty list without an error.
    if (!smbc_setOptionProtocols(raw, "NT1", "NT1")) {
        m_initError = EPROTONOSUPPORT;
        return;
    }
    m_ctx = std::move(ctx);
}

void SmbContext::AuthTrampoline(SMBCCTX *c, const char *, const char *, char *, int, char *user, int userLen,
                                char *password, int passwordLen)
{
    const auto *self = static_cast<const SmbContext *>(smbc_getOptionUserData(c));
    if (self != nullptr)
        self->Authenticate(user, userLen, password, passwordLen);
}

void SmbContext::Authenticate(char *user, int userLen, char *password, int passwordLen) const
{
    // Anonymous: empty user and password; the workgroup stays as the library proposed.
    CopyField(user, userLen, "");
    CopyField(password, passwordLen, "");
}

void SmbContext::List(const char *url, StreamWriter &out)
{
    if (!m_ctx) {
        out.End(m_initError != 0 ? m_initError : EINVAL);
        return;
    }
    SMBCCTX *c = m_ctx.get();
    errno = 0;
    SMBCFILE *dir = smbc_getFunctionOpendir(c)(c, url);
    if (dir == nullptr) {
        out.End(errno != 0 ? errno : EIO);
        return;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const smbc_dirent *e = smbc_getFunctionReaddir(c)(c, dir);
        if (e == nullptr) {
            error = errno;
            break;
        }
        // Both texts are read up to their NUL; the lengths in the entry are not trusted.
        const QByteArray comment = TextToNul(e->comment);
        const QByteArray name = TextToNul(e->name);
        out.Entry(e->smbc_type, name.constData(), size_t(name.size()), comment.constData(), size_t(comment.size()));
    }
    smbc_getFunctionClosedir(c)(c, dir);
    out.End(error);
}

} // namespace kestrane::smb
