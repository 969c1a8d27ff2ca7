/*
 * Produces the TLS files a local HTTPS server needs and returns their paths. EnsureCertificate
 * returns early when the whole set is present; otherwise it makes an authority key and a
 * self-signed certificate, then a server key and a certificate signed by that authority. The
 * authority must come first, because the server certificate takes its issuer name and key
 * identifier from it. Failed checks surface as exceptions, while smart pointers and a small file
 * guard release what was already acquired.
 */
#include "devserver/Certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace devserver {
namespace {

// The free function is a template argument, so the deleter holds no state and each OpenSSL type
// gets its matching release call.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("certificate: ") + what + " failed");
}

KeyPtr MakeKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

// Builds one extension from OpenSSL's config-style text. The context supplies the subject's key
// for "hash" and the issuer's identifier for "keyid", so the subject's public key must be set
// beforehand.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  // The certificate stores its own copy, so the extension is still freed here.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

CertPtr MakeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca) {
  CertPtr cert(X509_new());
  Check(cert != nullptr, "X509_new");
  // The field counts from zero: 2 means X.509 v3, the version that permits extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  Check(RAND_bytes(serial, sizeof serial) == 1, "serial");
  // Clearing the top bit keeps the serial positive and within 16 bytes; a first byte of 0xff
  // becomes 0x7f.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Starting one hour in the past tolerates a client whose clock runs slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 825);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Stepfight dev server"),
                             -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                             0);
  // With no issuer the certificate names itself, which works only because its subject was filled
  // in above.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (ca) {
    // A path length of 0 lets this authority sign end certificates but no further authorities.
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  }
  // Signing comes last because the signature covers every field set above. X509_sign returns the
  // signature length, hence the test for more than zero.
  Check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signing");
  return cert;
}

struct File {
  FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};

void WriteCert(const std::filesystem::path& path, X509* cert) {
  File file{std::fopen(path.c_str(), "wb")};
  Check(file.f != nullptr, "opening a certificate file");
  Check(PEM_write_X509(file.f, cert) == 1, "writing a certificate");
}

void WriteKey(const std::filesystem::path& path, EVP_PKEY* key) {
  File file{std::fopen(path.c_str(), "wb")};
  Check(file.f != nullptr, "opening the key file");
  // Access is narrowed before the key is written, as the PEM carries no passphrase.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Check(PEM_write_PrivateKey(file.f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "writing the key");
}

}  // namespace

CertificateFiles EnsureCertificate(const std::filesystem::path& dataDir) {
  CertificateFiles files{dataDir / "ca.pem", dataDir / "server.pem", dataDir / "server-key.pem"};
  // One missing file replaces all three: without the authority's key, a new server certificate
  // cannot be signed under the old ca.pem.
  if (std::filesystem::exists(files.caFile) && std::filesystem::exists(files.certFile) &&
      std::filesystem::exists(files.keyFile)) {
    return files;
  }
  KeyPtr caKey = MakeKey();
  CertPtr caCert = MakeCert(caKey.get(), "Stepfight dev server CA", nullptr, caKey.get(), true);
  KeyPtr serverKey = MakeKey();
  CertPtr serverCert = MakeCert(serverKey.get(), "127.0.0.1", caCert.get(), caKey.get(), false);
  // Written to temporary names first: a start interrupted half-way leaves no mixed set.
  const auto tmp = [](const std::filesystem::path& p) { return std::filesystem::path(p.string() + ".tmp"); };
  WriteKey(tmp(files.keyFile), serverKey.get());
  WriteCert(tmp(files.certFile), serverCert.get());
  WriteCert(tmp(files.caFile), caCert.get());
  std::filesystem::rename(tmp(files.keyFile), files.keyFile);
  std::filesystem::rename(tmp(files.certFile), files.certFile);
  // The authority file moves last, so in a folder that started empty, a stop between renames
  // leaves it absent and the next call starts over.
  std::filesystem::rename(tmp(files.caFile), files.caFile);
  return files;
}

}  // namespace devserver
