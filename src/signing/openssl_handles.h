#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace tramidoc {

// Owning handles over OpenSSL objects; `share` takes one more reference of an object held
// elsewhere.
struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct EvpPkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

using X509Ptr = std::unique_ptr<X509, X509Free>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;

inline X509Ptr share(X509* cert)
{
    if (cert != nullptr) {
        X509_up_ref(cert);
    }
    return X509Ptr(cert);
}

inline EvpPkeyPtr share(EVP_PKEY* key)
{
    if (key != nullptr) {
        EVP_PKEY_up_ref(key);
    }
    return EvpPkeyPtr(key);
}

} // namespace tramidoc
