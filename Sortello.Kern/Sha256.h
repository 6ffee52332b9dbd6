#pragma once
// Incremental SHA-256 over OpenSSL's EVP interface. One object is reused for many files,
// so the context is allocated once, not per file or per block.
#include <array>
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
    using Digest = std::array<unsigned char, 32>;
    // Finishes the digest. Call Neu before reusing.
    Digest Fertig();
    // Finishes the digest: 64 upper-case hexadecimal digits. Call Neu before reusing.
    std::string HexText() { return Hex(Fertig()); }
    static std::string Hex(const Digest& digest);

private:
    evp_md_ctx_st* ctx_;
};

} // namespace Sortello::Kern
