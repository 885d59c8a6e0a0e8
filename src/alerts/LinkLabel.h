#pragma once

#include <QLabel>

namespace quorvel {

// A label that looks and acts like a link: blue, underlined, a hand cursor,
// and clicked() on a left click. Its text stays plain text.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace quorvel
