#include "store/french_order.h"

#include <QCollator>
#include <QLocale>

#include <unicode/ucol.h>
#include <unicode/uversion.h>

namespace quorv
{

namespace
{

// One collator per thread: a QCollator is not to be shared between threads.
const QCollator &collator()
{
    thread_local const QCollator french = [] {
        QCollator c(QLocale(QLocale::French, QLocale::France));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return french;
}

// The same French collation at its first level only, for matching what the
// user types. QCollator offers no such strength, so ICU's collator is used as is.
class PrimaryCollator
{
public:
    PrimaryCollator()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_collator = ucol_open("fr_FR", &status);
        if (U_FAILURE(status))
            m_collator = nullptr;
        else
            ucol_setStrength(m_collator, UCOL_PRIMARY);
    }
    ~PrimaryCollator()
    {
        if (m_collator)
            ucol_close(m_collator);
    }
    PrimaryCollator(const PrimaryCollator &) = delete;
    PrimaryCollator &operator=(const PrimaryCollator &) = delete;

    int compare(QStringView a, QStringView b) const
    {
        if (!m_collator) // no ICU data: case-insensitive code order
            return a.compare(b, Qt::CaseInsensitive);
        return ucol_strcoll(m_collator, reinterpret_cast<const UChar *>(a.utf16()),
                            int32_t(a.size()), reinterpret_cast<const UChar *>(b.utf16()),
                            int32_t(b.size()));
    }

    // The first-level weights of s, without the key's terminator. ICU never uses
    // the bytes 0 to 2 inside a weight.
    QByteArray key(QStringView s) const
    {
        if (!m_collator)
            return s.toString().toCaseFolded().toUtf8();
        QByteArray bytes(64, Qt::Uninitialized);
        for (;;) {
            const int32_t needed = ucol_getSortKey(
                m_collator, reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()),
                reinterpret_cast<uint8_t *>(bytes.data()), int32_t(bytes.size()));
            if (needed <= bytes.size()) {
                bytes.truncate(needed);
                break;
            }
            bytes.resize(needed);
        }
        qsizetype end = 0;
        while (end < bytes.size() && quint8(bytes[end]) > 2)
            ++end;
        bytes.truncate(end);
        return bytes;
    }

private:
    UCollator *m_collator = nullptr;
};

// The collator behind QCollator, set as the one above: French, letters then
// accents, no case, punctuation weighed. Its keys are the bytes frenchOrderKey gives.
class OrderCollator
{
public:
    OrderCollator()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_collator = ucol_open("fr_FR", &status);
        if (U_FAILURE(status)) {
            m_collator = nullptr;
            return;
        }
        ucol_setAttribute(m_collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(m_collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(m_collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        ucol_setAttribute(m_collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    }
    ~OrderCollator()
    {
        if (m_collator)
            ucol_close(m_collator);
    }
    OrderCollator(const OrderCollator &) = delete;
    OrderCollator &operator=(const OrderCollator &) = delete;

    QByteArray key(QStringView s) const
    {
        if (!m_collator)
            return s.toString().toCaseFolded().toUtf8();
        QByteArray bytes(qMax<qsizetype>(64, s.size() * 4), Qt::Uninitialized);
        for (;;) {
            const int32_t needed = ucol_getSortKey(
                m_collator, reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()),
                reinterpret_cast<uint8_t *>(bytes.data()), int32_t(bytes.size()));
            if (needed <= bytes.size()) {
                // Without its terminating zero: a key that begins another sorts first.
                bytes.truncate(needed > 0 ? needed - 1 : 0);
                return bytes;
            }
            bytes.resize(needed);
        }
    }

    QString version() const
    {
        if (!m_collator)
            return QStringLiteral("sans-icu");
        UVersionInfo info;
        ucol_getVersion(m_collator, info);
        char text[U_MAX_VERSION_STRING_LENGTH];
        u_versionToString(info, text);
        return QStringLiteral("icu-fr-2-%1").arg(QLatin1String(text));
    }

private:
    UCollator *m_collator = nullptr;
};

const OrderCollator &order()
{
    thread_local const OrderCollator collator;
    return collator;
}

const PrimaryCollator &primary()
{
    thread_local const PrimaryCollator collator;
    return collator;
}

} // namespace

int frenchCompare(const QString &a, const QString &b)
{
    if (const int c = collator().compare(a, b); c != 0)
        return c < 0 ? -1 : 1;
    // Same letters and accents: the case, then the code points, so the order is total.
    if (const int c = QString::compare(a, b); c != 0)
        return c < 0 ? -1 : 1;
    return 0;
}

QCollatorSortKey frenchSortKey(const QString &name)
{
    return collator().sortKey(name);
}

QByteArray frenchOrderKey(const QString &name)
{
    return order().key(name);
}

QString frenchOrderVersion()
{
    return order().version();
}

int frenchPrimaryCompare(const QString &a, const QString &b)
{
    const int c = primary().compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool frenchStartsWith(const QString &name, const QString &typed)
{
    if (typed.isEmpty())
        return true;
    // At the first level, a name begins with what was typed when its key begins
    // with the key of what was typed: "Œ" weighs as "o" then "e", so "o" and "oe"
    // both begin "Œil"; accents and case weigh nothing there.
    const QByteArray typedKey = primary().key(typed);
    return !typedKey.isEmpty() && primary().key(name).startsWith(typedKey);
}

} // namespace quorv
