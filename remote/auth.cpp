/*
 * Builds the challenge-response answer from a password, salt and challenge, draws salts,
 * challenges and passwords from the system random source, and compares secrets.
 */
#include "auth.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace luma::remote {

namespace {

QByteArray sha256_base64(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64();
}

} // namespace

QByteArray auth_answer(const QByteArray& password, const QByteArray& salt,
                       const QByteArray& challenge)
{
    // The inner hash ties the password to the salt; hashing its base64 text with the challenge
    // makes an answer fit one challenge only. Parts are appended with no separator.
    return sha256_base64(sha256_base64(password + salt) + challenge);
}

QByteArray random_token()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // Eight 32-bit words are 32 bytes, which encode to 44 base64 characters.
    return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toBase64();
}

QByteArray random_password(int length)
{
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray password(length, Qt::Uninitialized);
    for (char& c : password)
        c = alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return password;
}

bool same_secret(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace luma::remote
