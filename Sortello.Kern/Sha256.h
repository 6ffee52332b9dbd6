#pragma once
// Incremental SHA-256 over OpenSSL's EVP interface. One object is reused for many files,
// so the context is allocated once, not per file or per block.
#include <cstddef>
#include <string>

struct evp_md_ctx_st;

namespace Sortello::Kern {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Starts a new digest.
    void Neu();
    void Dazu(const void* daten, std::size_t anzahl);
    // Finishes the digest: 64 upper-case hexadecimal digits. Call Neu before reusing.
    std::string HexText();

private:
    evp_md_ctx_st* ctx_;
};

} // namespace Sortello::Kern
