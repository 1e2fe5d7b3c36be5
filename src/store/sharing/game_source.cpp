/*
 * Opens a catalogue to read one game out of it. A location equal to the receiving catalogue is
 * refused. Server catalogues and Access files are opened whole and wrapped in
 * WholeCatalogueSource, which narrows each whole-catalogue read to one game. Any other path is
 * opened by GameFileChild. The caller gets back a GameSource either way.
 */
#include "store/sharing/game_source.h"

#include "store/access/access_catalogue.h"
#include "store/catalogue.h"
#include "store/french_order.h"
#include "store/quoting.h"
#include "store/sharing/game_file.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace quorv
{

namespace
{

// Sorts plain names in French order, each name serving as its own sort key.
void sortFrench(QStringList &names)
{
    frenchSortBy(
        names, [](const QString &n) -> const QString & { return n; },
        [](const QString &, const QString &) { return false; });
}

// Any whole-catalogue source (the Access file, a catalogue on a server) read one
// game at a time.
class WholeCatalogueSource final : public GameSource
{
public:
    explicit WholeCatalogueSource(std::unique_ptr<CatalogueSource> source)
        : m_source(std::move(source))
    {
    }

    // The game list is taken from the spells alone, so a game with characters but no spells is not
    // listed. The QSet merges repeats but has no order, hence the sort afterwards.
    Result<QStringList> games() override
    {
        QSet<QString> seen;
        const Result<void> read = m_source->readSpells([&](const SpellRecord &spell) {
            seen.insert(spell.game);
            return true;
        });
        // The visitor above never returns false, so a failed result here is a failure of the
        // source itself.
        if (!read)
            return read.failure();
        QStringList names(seen.begin(), seen.end());
        sortFrench(names);
        return names;
    }

    Result<void> readSpells(const QString &game,
                            const std::function<bool(const SpellRecord &)> &visit) override
    {
        // Each call reads the whole catalogue. Records of other games return true so that reading
        // goes on. A false from visit on a record of the game stops the underlying read.
        return m_source->readSpells(
            [&](const SpellRecord &spell) { return spell.game != game || visit(spell); });
    }

    Result<void> readCharacters(const QString &game,
                                const std::function<bool(const CharacterRecord &)> &visit) override
    {
        return m_source->readCharacters([&](const CharacterRecord &character) {
            return character.game != game || visit(character);
        });
    }

private:
    // Owned here, so the catalogue or Access reader lives exactly as long as this source.
    std::unique_ptr<CatalogueSource> m_source;
};

} // namespace

// An empty name gives false.
bool hasControlCharacters(const QString &name)
{
    return std::any_of(name.begin(), name.end(), isControlCharacter);
}

Result<std::unique_ptr<GameSource>> openGameSource(const QString &location,
                                                   const QString &receiving)
{
    // Equal strings are refused for any kind of location. Canonical paths are compared only when
    // both are files and location exists. For example, "./a.quorv" and "/home/x/../x/a.quorv"
    // naming one file are refused. A receiving file that does not exist has an empty canonical
    // path, so it never matches.
    if (location == receiving ||
        (!Catalogue::isServerLocation(location) && !receiving.isEmpty() &&
         !Catalogue::isServerLocation(receiving) && QFileInfo::exists(location) &&
         QFileInfo(location).canonicalFilePath() == QFileInfo(receiving).canonicalFilePath())) {
        return Failure{QStringLiteral("Le fichier %1 est le catalogue ouvert : un jeu s'importe "
                                      "d'un autre catalogue.")
                           .arg(quotedPath(Catalogue::shownLocation(location))),
                       {}};
    }
    // A server catalogue is opened read-only, and an open failure is passed back unchanged.
    if (Catalogue::isServerLocation(location)) {
        auto catalogue = std::make_unique<Catalogue>();
        if (const Result<void> opened = catalogue->open(location, Catalogue::OpenMode::ReadOnly);
            !opened)
            return opened.failure();
        return std::unique_ptr<GameSource>(
            std::make_unique<WholeCatalogueSource>(std::move(catalogue)));
    }
    // The catalogue of the Windows program, through its own reader.
    if (AccessCatalogue::isAccessFile(location)) {
        auto access = std::make_unique<AccessCatalogue>();
        if (const Result<void> opened = access->open(location); !opened)
            return opened.failure();
        return std::unique_ptr<GameSource>(
            std::make_unique<WholeCatalogueSource>(std::move(access)));
    }
    // A QUORV file from somebody else, read by a process of its own.
    auto file = std::make_unique<GameFileChild>();
    if (const Result<void> opened = file->open(location); !opened)
        return opened.failure();
    return std::unique_ptr<GameSource>(std::move(file));
}

} // namespace quorv
