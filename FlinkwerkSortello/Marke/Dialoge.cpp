#include "FlinkwerkSortello/Marke/Dialoge.h"

#include "FlinkwerkSortello/viewmodels/Anzeige.h"
#include "Sortello.Kern/Pfad.h"
#include "Sortello.Kern/Text.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace Sortello::App::Ansichten {

namespace {

// Waits for one dialog to end and gives its answer exactly once: chosen, cancelled, or
// (should the dialog go away unanswered) none. A choice is also reported to gemacht, with the
// folder the dialog showed then. The pop-ups the picker was lifted above are modal again once
// it has answered.
class Ordnerwahl : public QObject {
    Q_OBJECT
public:
    using Gemacht = std::function<void(const std::optional<std::string>& gezeigt, const std::string& gewaehlt)>;
    Ordnerwahl(QObject* dialog, Modelle::IDialoge::Antwort antwort, Gemacht gemacht, QList<QPointer<QObject>> unten)
        : QObject(dialog), dialog_(dialog), antwort_(std::move(antwort)), gemacht_(std::move(gemacht)),
          unten_(std::move(unten)) {}
    ~Ordnerwahl() override {
        Antworten(std::nullopt);
        WiederModal();
    }

public slots:
    void Angenommen() {
        auto pfad = Dialoge::PfadAusUrl(dialog_->property("selectedFolder").toUrl());
        if (pfad && gemacht_) gemacht_(Dialoge::PfadAusUrl(dialog_->property("currentFolder").toUrl()), *pfad);
        Antworten(std::move(pfad));
    }
    void Abgelehnt() { Antworten(std::nullopt); }

private:
    void Antworten(std::optional<std::string> pfad) {
        if (!antwort_) return;
        auto a = std::move(antwort_);
        antwort_ = nullptr;
        WiederModal();
        if (dialog_) dialog_->deleteLater();
        a(std::move(pfad));
    }
    void WiederModal() {
        for (const auto& p : std::exchange(unten_, {}))
            if (p) p->setProperty("modal", true);
    }

    QPointer<QObject> dialog_;
    Modelle::IDialoge::Antwort antwort_;
    Gemacht gemacht_;
    QList<QPointer<QObject>> unten_;
};

// Without a folder dialog of the desktop the toolkit shows its own picker: a pop-up inside
// the window that would open below the window's overlays (the settings, from where it is
// asked for), out of reach of the pointer and the keyboard, and without a veil, so the
// settings could close under it and the choice go nowhere. It is lifted above every other
// pop-up, made modal and given the keyboard; like a dialog window it closes by its buttons or
// Escape, not by a stray click beside it. A desktop dialog is a window of its own and needs
// none of this.
// Popup.CloseOnEscape alone.
constexpr int kNurEscape = 0x10;

// While the picker has the keyboard, Escape is the picker's: the window's own Escape shortcut
// would otherwise take the key the picker closes with.
class Tastenfang final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* ziel, QEvent* ereignis) override {
        if (ereignis->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(ereignis)->matches(QKeySequence::Cancel)) {
            ereignis->accept();
            return true;
        }
        return QObject::eventFilter(ziel, ereignis);
    }
};

// The toolkit's own picker (the pop-up our OrdnerwahlDialog.qml makes), once it shows, and the
// modal pop-ups it lifted itself above.
struct Fallback {
    QObject* wahl = nullptr;
    QList<QPointer<QObject>> unten;
};

// Lifts the toolkit's own picker above the window's pop-ups; answers the modal pop-ups below
// it, which stop being modal while it shows: the toolkit (6.4) lets a modal pop-up swallow
// every wheel turn meant for a pop-up above it, so the picker's list would not scroll. The
// picker's own veil covers the whole window, so what lies below still takes no input.
Fallback FallbackObenauf(QQuickWindow& fenster) {
    Fallback f;
    QQuickItem* ebene = nullptr;
    for (QQuickItem* kind : fenster.contentItem()->childItems())
        if (kind->inherits("QQuickOverlay")) ebene = kind;
    if (!ebene) return f;
    QObject* wahl = nullptr;
    QQuickItem* wahlItem = nullptr;
    qreal oben = 0;
    QList<QObject*> andere;
    for (QQuickItem* item : ebene->childItems()) {
        // A pop-up's item belongs to its pop-up.
        QObject* popup = item->parent();
        if (!item->inherits("QQuickPopupItem") || !popup) continue;
        if (popup->inherits("QQuickFolderDialogImpl")) {
            if (item->isVisible()) {
                wahl = popup;
                wahlItem = item;
            }
        } else {
            oben = std::max(oben, popup->property("z").toReal());
            if (item->isVisible()) andere.append(popup);
        }
    }
    if (!wahl) return f;
    f.wahl = wahl;
    wahl->setProperty("z", oben + 1);
    wahl->setProperty("modal", true);
    wahl->setProperty("closePolicy", kNurEscape);
    wahlItem->installEventFilter(new Tastenfang(wahl));
    wahlItem->forceActiveFocus(Qt::PopupFocusReason);
    for (QObject* popup : andere) {
        if (!popup->property("modal").toBool()) continue;
        popup->setProperty("modal", false);
        f.unten.append(popup);
    }
    return f;
}

// The toolkit's own picker shows folder names with its stock text items, which read a name
// like "<b>x" or "<img src=...>" as markup (and load the image it names) and let a line feed or
// a bidirectional override break or reorder the row; it marks the chosen folder two colour
// levels off the others, and its scroll bar shows only while the list moves. The engine
// builds our picker in its place, before any name is laid out. A desktop's own dialog loads
// nothing of it.
class EigeneTeile final : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType art) override {
        if (art != QmlFile || url.scheme() != QLatin1String("qrc")) return url;
        // Also the style variants below it ("+Fusion/" …).
        static const QString ort = QStringLiteral("/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/");
        const QString pfad = url.path();
        if (!pfad.startsWith(ort)) return url;
        const QString datei = pfad.mid(pfad.lastIndexOf(QLatin1Char('/')) + 1);
        if (datei == QLatin1String("FolderDialog.qml"))
            return QUrl(QStringLiteral("qrc:/qt/qml/Sortello/Marke/OrdnerwahlDialog.qml"));
        return url;
    }
};

// The local path an address stands for, byte for byte.
QByteArray PfadBytes(const QUrl& ordner) {
    return QByteArray::fromPercentEncoding(ordner.path(QUrl::FullyEncoded).toLatin1());
}
std::string_view Sicht(const QByteArray& b) { return {b.constData(), std::size_t(b.size())}; }

} // namespace

QString Ordnernamen::Name(const QUrl& ordner) {
    if (!ordner.isLocalFile()) return Sichtbar(ordner.fileName());
    QByteArray pfad = PfadBytes(ordner);
    while (pfad.size() > 1 && pfad.endsWith('/')) pfad.chop(1);
    const QByteArray name = pfad == "/" ? pfad : pfad.mid(pfad.lastIndexOf('/') + 1);
    return Modelle::Anzeige::Text(Sicht(name));
}

QString Ordnernamen::Sichtbar(const QString& text) { return Modelle::Anzeige::Text(Sicht(text.toUtf8())); }

bool Ordnernamen::Zeigbar(const QString& text) { return Kern::Text::OhneUnsichtbares(Sicht(text.toUtf8())); }

QString Ordnernamen::Pfad(const QUrl& ordner) {
    if (!ordner.isLocalFile()) return Sichtbar(ordner.toString());
    return Modelle::Anzeige::Text(Sicht(PfadBytes(ordner)));
}

QString Ordnernamen::Feldtext(const QUrl& ordner) {
    if (!ordner.isLocalFile()) return {};
    const QByteArray pfad = PfadBytes(ordner);
    if (!Kern::Text::OhneUnsichtbares(Sicht(pfad))) return {};
    return QString::fromUtf8(pfad);
}

Dialoge::Dialoge(QQmlEngine& engine, QQuickWindow* fenster, std::string heim, QByteArray bauplan)
    : engine_(&engine), fenster_(fenster), heim_(std::move(heim)),
      bauplan_(bauplan.isEmpty() ? QByteArrayLiteral("import QtQuick.Dialogs\nFolderDialog {}\n") : std::move(bauplan)),
      gedaechtnis_(std::make_shared<Gedaechtnis>()) {
    // One for every engine, living as long as the process: it holds nothing.
    static EigeneTeile eigene;
    if (!engine.urlInterceptors().contains(&eigene)) engine.addUrlInterceptor(&eigene);
}

std::optional<std::string> Dialoge::PfadAusUrl(const QUrl& url) {
    if (url.isEmpty() || !url.isLocalFile()) return std::nullopt;
    // A file address with a host names a folder on another machine.
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return std::nullopt;
    const QByteArray roh = PfadBytes(url);
    if (roh.isEmpty() || roh.front() != '/') return std::nullopt;
    return Kern::Pfad::Normalisieren(Sicht(roh));
}

QUrl Dialoge::UrlAusPfad(const std::string& pfad) {
    return QUrl::fromEncoded("file://" + QByteArray(pfad.data(), qsizetype(pfad.size())).toPercentEncoding("/"),
                             QUrl::StrictMode);
}

std::string Dialoge::Startordner() const {
    auto istOrdner = [](const std::string& pfad) {
        std::error_code fehler;
        return !pfad.empty() && std::filesystem::is_directory(pfad, fehler);
    };
    if (istOrdner(gedaechtnis_->ort)) return gedaechtnis_->ort;
    if (istOrdner(heim_)) return heim_;
    return {};
}

void Dialoge::OrdnerWaehlenAsync(const std::string& titel, Antwort antwort) {
    if (!engine_) throw std::runtime_error("Der Ordnerdialog hat kein Fenster mehr.");
    QQmlComponent bauplan(engine_.data());
    bauplan.setData(bauplan_, QUrl(QStringLiteral("qrc:/qt/qml/Sortello/Ordnerwahl.qml")));
    QObject* dialog = bauplan.create();
    if (!dialog)
        throw std::runtime_error(("Der Ordnerdialog kann nicht öffnen: " + bauplan.errorString()).toStdString());
    dialog->setObjectName(QStringLiteral("Ordnerwahl"));
    dialog->setProperty("title", QString::fromUtf8(titel.data(), qsizetype(titel.size())));
    if (fenster_) {
        dialog->setParent(fenster_);
        dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow*>(fenster_.data())));
    }
    // Else the picker opens in the process's working folder.
    const std::string start = Startordner();
    if (!start.empty()) dialog->setProperty("currentFolder", UrlAusPfad(start));
    QMetaObject::invokeMethod(dialog, "open");
    // A dialog that could not show (its implementation failed to load) would never answer:
    // that is an error the command reports, not a silent wait.
    if (!dialog->property("visible").toBool()) {
        delete dialog;
        throw std::runtime_error("Der Ordnerdialog kann nicht öffnen.");
    }
    Fallback eigener;
    if (fenster_) eigener = FallbackObenauf(*fenster_);
    // Back where the last choice was made, that choice is chosen again.
    const Gedaechtnis& g = *gedaechtnis_;
    if (eigener.wahl && !g.wahl.empty() && start == g.ort && g.wahl != g.ort)
        eigener.wahl->setProperty("vorwahl", UrlAusPfad(g.wahl));
    auto merken = [schwach = std::weak_ptr<Gedaechtnis>(gedaechtnis_)](const std::optional<std::string>& gezeigt,
                                                                       const std::string& gewaehlt) {
        auto gedaechtnis = schwach.lock();
        if (!gedaechtnis) return;
        gedaechtnis->ort = gezeigt.value_or(gewaehlt);
        gedaechtnis->wahl = gewaehlt;
    };
    auto* wahl = new Ordnerwahl(dialog, std::move(antwort), std::move(merken), std::move(eigener.unten));
    QObject::connect(dialog, SIGNAL(accepted()), wahl, SLOT(Angenommen()));
    QObject::connect(dialog, SIGNAL(rejected()), wahl, SLOT(Abgelehnt()));
}

} // namespace Sortello::App::Ansichten

#include "Dialoge.moc"
