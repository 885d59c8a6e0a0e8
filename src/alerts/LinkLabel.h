#pragma once

#include <QLabel>

namespace quorvel {

// A label that looks and acts like a link: blue, underlined, a hand cursor,
// and clicked() on a left click. Its text stays plain text. Tab reaches it;
// Space or Enter then click it.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvel
