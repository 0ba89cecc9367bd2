#pragma once
// The per-user settings file: an INI-like text file of sections holding name=value lines, kept
// in the order they were written. A missing file reads as no values and lines that are not
// ours are skipped; a file that cannot be read is a failure, and is then never written over.
// Writing goes to a temporary file that replaces the old one at once.
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace kestrane {

class SettingsFile {
public:
    using Values = QList<QPair<QString, QString>>;

    // The file's place under a config folder: <configHome>/Ravelin Software/Kestrane.conf.
    static QString PathIn(const QString &configHome);
    // The user's file, from the environment: PathIn($XDG_CONFIG_HOME), or PathIn(~/.config)
    // when the variable is unset or not an absolute path. main() reads it once and hands it on
    // (KestraneServices); nothing else looks at the environment for it.
    static QString DefaultPath();

    explicit SettingsFile(QString path);
    const QString &Path() const { return m_path; }

    // Reads the file again. A missing file gives no values. Returns false with the reason in
    // `*error` when the file exists but cannot be read (no permission, an I/O error, a folder
    // in its place, larger than any settings file); it then holds no values.
    bool Load(QString *error = nullptr);

    // The values of a section in file order (for a name stored twice, its last value only).
    Values Section(const QString &section) const;
    std::optional<QString> Value(const QString &section, const QString &name) const;

    // Replaces the section's values by `values`, in their order, followed by the section's
    // other stored values; other sections stay as they are. Returns false with the reason in
    // `*error` when the file could not be read first or not be written; the old file then
    // stays untouched.
    bool SaveSection(const QString &section, const Values &values, QString *error);

    // The file's text for the given sections (exposed for tests).
    static QByteArray Format(const QList<QPair<QString, Values>> &sections);
    static QList<QPair<QString, Values>> Parse(const QByteArray &data);

private:
    QString m_path;
    QList<QPair<QString, Values>> m_sections;
};

} // namespace kestrane
