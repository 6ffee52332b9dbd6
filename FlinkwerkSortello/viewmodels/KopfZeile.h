/*
 * Fixed header row of the result list: title, subtitle and the right-hand text are set once at
 * construction and exposed as constant properties. ZeilenAufbauen makes one per group, parented to
 * the row holder.
 */
#pragma once
#include <QObject>
#include <QString>

namespace Sortello::App::Modelle {

// A group header in the result rows; fixed once made.
class KopfZeile final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Titel READ Titel CONSTANT)
    Q_PROPERTY(QString Unter READ Unter CONSTANT)
    Q_PROPERTY(QString Rechts READ Rechts CONSTANT)

public:
    KopfZeile(QString titel, QString unter, QString rechts, QObject* eltern = nullptr)
        : QObject(eltern), titel_(std::move(titel)), unter_(std::move(unter)), rechts_(std::move(rechts)) {}
    QString Titel() const { return titel_; }
    QString Unter() const { return unter_; }
    QString Rechts() const { return rechts_; }

private:
    QString titel_, unter_, rechts_;
};

} // namespace Sortello::App::Modelle
