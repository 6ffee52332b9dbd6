#pragma once
// The folder picker of the window: the system's folder dialog (QtQuick.Dialogs
// FolderDialog) over the main window; where the desktop offers none, the toolkit's own
// picker, above every overlay of the window, its folder names shown as plain text.
#include "FlinkwerkSortello/viewmodels/IDialoge.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

class QQmlEngine;
class QQuickWindow;

namespace Sortello::App::Ansichten {

// Folder names as the toolkit's own picker shows them (its rows and its path bar): as the
// report shows them, control characters and bidirectional marks made visible.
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
};

class Dialoge final : public Modelle::IDialoge {
public:
    // The engine builds the dialog; the window is its parent and never changes. bauplan is
    // the QML that makes the dialog (the system folder dialog unless a test gives its own).
    // From now on the engine builds the toolkit's own picker with our rows and path bar.
    Dialoge(QQmlEngine& engine, QQuickWindow* fenster, QByteArray bauplan = {});

    void OrdnerWaehlenAsync(const std::string& titel, Antwort antwort) override;

    // The local path a chosen folder's address stands for, as raw bytes in normal form;
    // none for an empty address or one that is not a local file. Percent escapes are
    // decoded byte by byte, so a name that is not valid UTF-8 keeps its bytes.
    static std::optional<std::string> PfadAusUrl(const QUrl& url);

private:
    QPointer<QQmlEngine> engine_;
    QPointer<QQuickWindow> fenster_;
    QByteArray bauplan_;
};

} // namespace Sortello::App::Ansichten
