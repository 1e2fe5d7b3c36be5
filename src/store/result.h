#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace quorv
{

// Why something could not be done: a French message for the user, and the cause
// behind it (an engine's own words, a path) when there is one.
struct Failure {
    QString message;
    QString cause;
    // What the change was to replace or remove is no longer there as it was read:
    // another program renamed, changed or deleted it. Nothing was written.
    bool gone = false;
    // The work was asked to stop before it was done: nothing of it was written.
    bool stopped = false;
};

// A value, or the failure that took its place.
template <typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // A result that is about to go gives its value away, so that a loop over
    // `*catalogue.games()` holds the list itself rather than a reference into it.
    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    T operator*() && { return std::move(*this).value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

    // The failure; only when !ok().
    const Failure &failure() const { return std::get<1>(m_state); }
    const QString &message() const { return failure().message; }

private:
    std::variant<T, Failure> m_state;
};

// Done, or the failure that stopped it.
template <>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure) : m_failure(std::move(failure)), m_ok(false) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    const Failure &failure() const { return m_failure; }
    const QString &message() const { return m_failure.message; }

private:
    Failure m_failure;
    bool m_ok = true;
};

} // namespace quorv
