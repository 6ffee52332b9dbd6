#pragma once
// The folder picker of the window: the system's folder dialog (QtQuick.Dialogs
// FolderDialog) over the main window; where the desktop offers none, the toolkit's own
// picker in the brand's dress (OrdnerwahlDialog.qml), above every overlay of the window, its
// folder names shown as plain text.
#include "FlinkwerkSortello/viewmodels/IDialoge.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>

class QQmlEngine;
class QQuickWindow;

namespace Sortello::App::Ansichten {

// Folder names as the toolkit's own picker shows them (its rows, its path bar and the field
// for typing a path): as the report shows them, control characters and bidirectional marks
// made visible.
class Ordnernamen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // The last part of the local path a folder's address stands for, from its bytes: the
    // name of exactly the folder a click on the row chooses. "/" for the root.
    Q_INVOKABLE static QString Name(const QUrl& ordner);
    Q_INVOKABLE static QString Sichtbar(const QString& text);
    // Whether the text shows as typed: nothing in it is invisible or a control (a backslash is
    // neither).
    Q_INVOKABLE static bool Zeigbar(const QString& text);
    // The local path of a folder's address as the report shows it.
    Q_INVOKABLE static QString Pfad(const QUrl& ordner);
    // The local path of a folder's address as plain text that stands for exactly its bytes;
    // empty when it holds bytes that are not UTF-8 or anything invisible or a control.
    Q_INVOKABLE static QString Feldtext(const QUrl& ordner);
};

class Dialoge final : public Modelle::IDialoge {
public:
    // The engine builds the dialog; the window is its parent and never changes. The picker
    // first opens in heim (the home folder the window searches), later where the last
    // choice was made. bauplan is the QML that makes the dialog (the system folder dialog
    // unless a test gives its own). From now on the engine builds our picker in place of the
    // toolkit's own.
    Dialoge(QQmlEngine& engine, QQuickWindow* fenster, std::string heim, QByteArray bauplan = {});

    void OrdnerWaehlenAsync(const std::string& titel, Antwort antwort) override;

    // The local path a chosen folder's address stands for, as raw bytes in normal form;
    // none for an empty address or one that is not a local file. Percent escapes are
    // decoded byte by byte, so a name that is not valid UTF-8 keeps its bytes.
    static std::optional<std::string> PfadAusUrl(const QUrl& url);
    // The address of a local path, byte for byte (the way back of PfadAusUrl).
    static QUrl UrlAusPfad(const std::string& pfad);

    // Where the picker opens next: the folder it showed when the last choice was made, as
    // long as that is a folder, else heim. Empty when neither is a folder.
    std::string Startordner() const;

private:
    // The last choice: the folder the picker showed then, and the folder chosen. Shared with
    // the dialogs still open, which may answer after this object is gone.
    struct Gedaechtnis {
        std::string ort, wahl;
    };

    QPointer<QQmlEngine> engine_;
    QPointer<QQuickWindow> fenster_;
    std::string heim_;
    QByteArray bauplan_;
    std::shared_ptr<Gedaechtnis> gedaechtnis_;
};

} // namespace Sortello::App::Ansichten
