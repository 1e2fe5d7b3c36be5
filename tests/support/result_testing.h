#pragma once

// Results in the tests: compared with the value they should hold, shown with their
// failure's message when a comparison fails, and checked to hold a value with the
// message as the reason when they do not.

#include "store/result.h"

#include <QTest>

#include <type_traits>

namespace quorv
{

template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<Result<T>> : std::true_type {};

// A result equals a value when it holds one equal to it; a failure equals nothing.
template <typename T, typename U>
    requires(!IsResult<U>::value)
bool operator==(const Result<T> &result, const U &value)
{
    return result.ok() && result.value() == value;
}

// Two results are equal when both hold values and these are equal.
template <typename T>
bool operator==(const Result<T> &a, const Result<T> &b)
{
    return a.ok() && b.ok() && a.value() == b.value();
}

template <typename T>
char *toString(const Result<T> &result)
{
    if (!result.ok())
        return QTest::toString(QStringLiteral("échec : ") + result.message());
    if constexpr (std::is_void_v<T>)
        return QTest::toString(QStringLiteral("fait"));
    else
        return QTest::toString(result.value());
}

// The failure's message, or the empty text when the result holds its value.
template <typename T>
QString failureOf(const Result<T> &result)
{
    return result.ok() ? QString() : result.message();
}

} // namespace quorv

// Checks that an operation succeeded; its failure's message says why when it did not.
#define QUORV_VERIFY_OK(expression)                                                                \
    do {                                                                                           \
        const auto &quorvResult_ = (expression);                                                   \
        QVERIFY2(quorvResult_.ok(), qPrintable(::quorv::failureOf(quorvResult_)));                 \
    } while (false)

namespace quorv
{

// What a copy said: its report when it was done, else why it was not.
inline QString reportOf(const Result<QString> &result)
{
    return result.ok() ? result.value() : result.message();
}

} // namespace quorv
