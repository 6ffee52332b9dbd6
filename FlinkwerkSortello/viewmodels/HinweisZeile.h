#pragma once
#include <QObject>
#include <QString>

namespace Sortello::App::Modelle {

// A note among the result rows; fixed once made.
class HinweisZeile final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text CONSTANT)

public:
    explicit HinweisZeile(QString text, QObject* eltern = nullptr) : QObject(eltern), text_(std::move(text)) {}
    QString Text() const { return text_; }

private:
    QString text_;
};

} // namespace Sortello::App::Modelle
