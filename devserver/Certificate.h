#pragma once
// The dev server's TLS identity, made at first start and kept in the data folder:
//   ca.pem          a local certificate authority: what clients trust (the SDK's CaFile)
//   server.pem      the server certificate for 127.0.0.1 and localhost, signed by it
//   server-key.pem  the server's private key (readable by the owner only)
// The authority's own key is not kept: nothing else is ever signed with it.
#include <filesystem>

namespace devserver {

struct CertificateFiles {
  std::filesystem::path caFile;
  std::filesystem::path certFile;
  std::filesystem::path keyFile;
};

// Reuses the files in `dataDir` when all three exist, else makes new ones. Throws
// std::runtime_error when OpenSSL or the file system fails.
CertificateFiles EnsureCertificate(const std::filesystem::path& dataDir);

}  // namespace devserver
