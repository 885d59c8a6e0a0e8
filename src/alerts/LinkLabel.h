#pragma once

#include <QLabel>

namespace quorvel {

// A label that looks and acts like a link: in the palette's link colour,
// underlined, a hand cursor, and clicked() on a left click. Its text stays
// plain text. Tab reaches it; Space or Enter then click it.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showEnabledState();
};

} // namespace quorvel
