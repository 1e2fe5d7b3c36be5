#pragma once

// What the benchmark programs set up alike: their one fixture and the French
// descriptions they fill catalogues with.

#include <QString>

#include <memory>

namespace quorv::bench
{

// The one fixture of a benchmark program. It is made at its first use, so that a
// filter that leaves its benchmarks out costs nothing, and main drops it while the
// application object still stands (a catalogue's connection must close before).
template <class F> class SharedFixture
{
public:
    F &get()
    {
        if (!m_fixture)
            m_fixture = std::make_unique<F>();
        return *m_fixture;
    }
    void drop() { m_fixture.reset(); }

private:
    std::unique_ptr<F> m_fixture;
};

// A description of size characters of French RTF, different for each number.
inline QString frenchDescription(int num, int size)
{
    QString text = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss "
                                  "Arial;}}\\pard\\f0\\fs20 ");
    const QString para = QStringLiteral("Sort n° %1 : une sph\\'e8re de feu jaillit, dégâts 6d6, "
                                        "portée 30 mètres ; l'été brûle.\\par\r\n")
                             .arg(num);
    while (text.size() < size - 1)
        text += para;
    text.truncate(size - 1);
    return text + QLatin1Char('}');
}

} // namespace quorv::bench
