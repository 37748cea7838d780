#pragma once
// Passwords and security answers as stored in USUARIOS: a salted slow hash
// (PBKDF2-HMAC-SHA256) of the scrambled text, never the text itself. The
// scrambler upper-cases and drops what it does not know, so hashing its
// output keeps the comparison case-insensitive.
//
// Stored form: "PBKDF2-SHA256$<iterations>$<salt, base64>$<digest, base64>";
// a one-time password (set by a reset, to be changed at the next login)
// begins with "PBKDF2-SHA256-T$" instead. The iteration count travels with
// the hash, so raising it later keeps old hashes readable.
#include <QString>

namespace vek::senha {

// Hash of a scrambled text with a fresh random salt.
QString gera(const QString &embaralhada, bool provisoria = false);
// The scrambled text matches the stored hash (constant-time comparison).
// "*" (the built-in row's missing answers) and malformed hashes match
// nothing; a value of an earlier version (legada) is compared as it is.
bool confere(const QString &embaralhada, const QString &armazenada);
// The stored value is not a hash but the scrambled text itself, as earlier
// versions stored it ("*", the built-in row's missing answers, is not).
// confere() accepts such a value until the upgrade replaces it by its hash.
bool legada(const QString &armazenada);
// The stored hash is of a one-time password.
bool provisoria(const QString &armazenada);
// A random one-time password: 8 characters of digits and upper-case letters
// without look-alikes (0/O, 1/I).
QString geraProvisoria();

// Iterations of new hashes (600 000). Tests lower it to keep fixtures fast;
// the program never changes it.
int iteracoes();
void defineIteracoes(int n);

} // namespace vek::senha
