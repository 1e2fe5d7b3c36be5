// Typing the beginning of a spell's name in a list of 10000 spells: each key in
// the spell list against one QListWidget::keyboardSearch on the same items.
#include "ratio_reporter.h"

#include "main_window/lists.h"
#include "store/catalogue.h"
#include "store/french_order.h"

#include <QApplication>
#include <QRandomGenerator>

#include <memory>

namespace
{

constexpr int kSpells = 10000;
constexpr int kTyped = 4; // keys typed for each name sought

struct Fixture {
    std::unique_ptr<quorv::SpellList> spells;
    std::unique_ptr<QListWidget> bare;
    QStringList sought; // names to type, spread over the list

    Fixture()
    {
        static const char *const syllables[] = {"bou", "lé", "feu", "é",  "clair", "ro", "ma",
                                                "gi",  "œ",  "zè",  "ta", "ri",    "on", "lu",
                                                "miè", "re", "ça",  "vo", "ny",    "ar"};
        QRandomGenerator random(42);
        QList<quorv::SpellRef> list;
        for (int i = 0; i < kSpells; ++i) {
            QString name;
            for (int s = 0, n = 2 + random.bounded(3); s < n; ++s)
                name += QString::fromUtf8(syllables[random.bounded(20)]);
            name[0] = name[0].toUpper();
            list.append({i + 1, name + QStringLiteral(" %1").arg(random.bounded(1000))});
        }
        quorv::sortByName(list);
        spells = std::make_unique<quorv::SpellList>(nullptr);
        spells->resize(200, 300);
        spells->fillSorted(list);
        bare = std::make_unique<QListWidget>();
        bare->resize(200, 300);
        for (const quorv::SpellRef &s : list)
            bare->addItem(s.name);
        for (int i = 0; i < 64; ++i)
            sought.append(list[random.bounded(kSpells)].name.left(kTyped));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Types the beginning of each sought name in turn, each as a new search from the top.
void typeNames(benchmark::State &state, QListView *list)
{
    Fixture &f = fixture();
    qsizetype next = 0;
    int found = 0;
    for (auto _ : state) {
        const QString &word = f.sought[next++ % f.sought.size()];
        state.PauseTiming();
        list->setCurrentIndex(list->model()->index(0, 0));
        list->keyboardSearch(QString()); // a new search
        state.ResumeTiming();
        for (const QChar key : word)
            list->keyboardSearch(QString(key));
        // The spell list may also find "Mièœ" for "Mièo": Œ begins with O.
        const QString current = list->currentIndex().data().toString();
        const bool ok = current.startsWith(word) ||
                        (list != f.bare.get() && quorv::frenchStartsWith(current, word));
        found += ok;
    }
    if (found != int(state.iterations()))
        state.SkipWithError("a name was not found");
    state.SetItemsProcessed(state.iterations() * kTyped);
}

void bareKeyboardSearch(benchmark::State &state)
{
    typeNames(state, fixture().bare.get());
}
BENCHMARK(bareKeyboardSearch)->Unit(benchmark::kMicrosecond);

void spellListTypeAhead(benchmark::State &state)
{
    typeNames(state, fixture().spells.get());
}
BENCHMARK(spellListTypeAhead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return quorv::bench::ratioMain(argc, argv, {{"spellListTypeAhead", "bareKeyboardSearch"}}, 2.0);
}
