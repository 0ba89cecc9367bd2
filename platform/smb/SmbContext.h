#pragma once
// One libsmbclient context, set up for browsing, and a directory listing through it. Used by
// the browse helper process only: the library keeps process-wide state, so the program never
// loads a context itself (see SmbProvider.cpp).
#include "SmbListing.h"

#include <libsmbclient.h>

#include <memory>
#include <string>

namespace kestrane::smb {

struct ContextSettings {
    int timeoutMs = 5000;
    std::string configFile; // loaded after the library's defaults; empty: none
    int debugLevel = 0;
};

class SmbContext {
public:
    explicit SmbContext(const ContextSettings &settings);
    SmbContext(const SmbContext &) = delete;
    SmbContext &operator=(const SmbContext &) = delete;

    bool IsValid() const { return m_ctx != nullptr; }
    int InitError() const { return m_initError; }

    // Lists `url`; entries of every type are written to `out`, then the end mark with the
    // errno of a failed open or read (0 when the listing ended normally).
    void List(const char *url, StreamWriter &out);

private:
    struct Free {
        void operator()(SMBCCTX *c) const { smbc_free_context(c, 1); }
    };
    // The library calls this for credentials; browsing always logs on anonymously.
    static void AuthTrampoline(SMBCCTX *c, const char *server, const char *share, char *workgroup, int workgroupLen,
                               char *user, int userLen, char *password, int passwordLen);
    void Authenticate(char *user, int userLen, char *password, int passwordLen) const;

    std::unique_ptr<SMBCCTX, Free> m_ctx;
    int m_initError = 0;
};

} // namespace kestrane::smb
