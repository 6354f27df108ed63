/*
 * Opens a seed database through a settable factory, falling back to a reader whose every table
 * read fails with an error naming the path.
 */
#include "app/seeddb.h"

// Placeholder until the mdbtools reader lands: every read fails.

namespace tvx {

namespace {
std::function<std::unique_ptr<SeedDatabase>(const QString&)>& factory()
{
    // Starts empty and is shared by openSeedDatabase and setSeedDatabaseFactory.
    static std::function<std::unique_ptr<SeedDatabase>(const QString&)> f;
    return f;
}

class NoDatabase : public SeedDatabase {
public:
    explicit NoDatabase(QString path) : path_(std::move(path)) {}
    bool readTable(const QString&, QList<SeedRecord>&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("Cannot read ") + path_;
        return false;
    }

private:
    QString path_;
};
} // namespace

std::unique_ptr<SeedDatabase> openSeedDatabase(const QString& path)
{
    // Setting an empty function brings back the failing fallback.
    if (factory())
        return factory()(path);
    return std::make_unique<NoDatabase>(path);
}

void setSeedDatabaseFactory(std::function<std::unique_ptr<SeedDatabase>(const QString&)> f)
{
    factory() = std::move(f);
}

} // namespace tvx
