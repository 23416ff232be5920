#include "ui/chat/pending_files_strip.h"

#include "core/i18n/translations.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "ui/sending/pending_files_model.h"
#include "ui/views/icons.h"
#include "ui/views/list_view_accessible.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnail_loader.h"
#include "ui/views/thumbnails.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace qm {
namespace {

constexpr int kTile = 56;
constexpr int kThumbnailDecodeWidth = 112;
constexpr int kDeleteSize = 18;

// The delete mark sits in the tile's trailing top corner.
QRect deleteRect(const QRect& tile, Qt::LayoutDirection direction) {
    return QStyle::visualRect(direction, tile, QRect(tile.right() - kDeleteSize - 1, tile.top() + 2, kDeleteSize, kDeleteSize));
}

// Paints a tile per file: the picture for images (decoded off the application thread), else the
// kind's icon; the delete mark on the tile under the pointer.
class TileDelegate : public QStyledItemDelegate {
public:
    TileDelegate(QListView* view, std::function<void(int)> remove)
        : QStyledItemDelegate(view), view_(view), remove_(std::move(remove)) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kTile + 6, kTile + 6}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const ThemeColors colors = themeColors(view_);
        const QRect tile = option.rect.adjusted(3, 3, -3, -3);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(tile, 8, 8);
        painter->fillPath(rounded, colors.inputFill);
        const auto* model = static_cast<const PendingFilesModel*>(index.model());
        const CrossFile& file = model->fileAt(index.row());
        std::optional<QImage> picture;
        if (file.fileType == FileType::image && file.path) {
            picture = ThumbnailLoader::instance().cachedFile(*file.path, kThumbnailDecodeWidth);
            if (!picture) {
                ThumbnailLoader::instance().loadFile(*file.path, kThumbnailDecodeWidth, view_,
                                                     [view = view_](const QImage&) { view->viewport()->update(); });
            }
        }
        if (picture && !picture->isNull()) {
            painter->setClipPath(rounded);
            const QImage scaled = picture->scaled(tile.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter->drawImage(tile, scaled, QRect(QPoint((scaled.width() - tile.width()) / 2,
                                                          (scaled.height() - tile.height()) / 2), tile.size()));
            painter->setClipping(false);
        } else {
            const int size = 28;
            painter->drawPixmap(QRect(tile.center() - QPoint(size / 2, size / 2), QSize(size, size)),
                                iconPixmap(fileTypeIcon(file.fileType), colors.muted, size, view_->devicePixelRatioF()));
        }
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
            const QRect mark = deleteRect(tile, option.direction);
            painter->setBrush(colors.error);
            painter->setPen(Qt::NoPen);
            painter->drawEllipse(mark);
            painter->drawPixmap(mark.adjusted(3, 3, -3, -3), iconPixmap(IconKind::close, Qt::white, kDeleteSize - 6,
                                                                          view_->devicePixelRatioF()));
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(colors.primary, 2));
            painter->drawRoundedRect(tile, 8, 8);
        }
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!deleteRect(option.rect.adjusted(3, 3, -3, -3), option.direction).contains(mouse->position().toPoint())) return false;
        remove_(index.row());
        return true;
    }

private:
    QListView* view_;
    std::function<void(int)> remove_;
};

QToolButton* stripButton(IconKind icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(makeIcon(icon, themeColors(parent).onBackground));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

PendingFilesStrip::PendingFilesStrip(SelectedSendingFilesNotifier& files, Actions actions, QWidget* parent)
    : QWidget(parent), files_(files), actions_(std::move(actions)), model_(new PendingFilesModel(files, this)) {
    setObjectName(QStringLiteral("pendingFilesStrip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    list_ = new QListView(this);
    speakListRows(list_);
    list_->setObjectName(QStringLiteral("pendingFiles"));
    list_->setModel(model_);
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(false);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setFixedHeight(kTile + 6 + list_->horizontalScrollBar()->sizeHint().height());
    list_->setItemDelegate(new TileDelegate(list_, [this](int r) { removeRow(r); }));
    list_->installEventFilter(this);
    row->addWidget(list_, 1);
    share_ = stripButton(IconKind::web, this);
    edit_ = stripButton(IconKind::edit, this);
    clear_ = stripButton(IconKind::sweep, this);
    share_->setObjectName(QStringLiteral("pendingShare"));
    edit_->setObjectName(QStringLiteral("pendingEdit"));
    clear_->setObjectName(QStringLiteral("pendingClear"));
    connect(share_, &QToolButton::clicked, this, [this] {
        if (actions_.share) actions_.share(files_.state());
    });
    connect(edit_, &QToolButton::clicked, this, [this] {
        if (actions_.edit) actions_.edit();
    });
    connect(clear_, &QToolButton::clicked, this, [this] { files_.reset(); });
    row->addWidget(share_);
    row->addWidget(edit_);
    row->addWidget(clear_);
    const auto follow = [this] { setVisible(!files_.state().empty()); };
    connect(&files_, &NotifierSignals::changed, this, follow);
    follow();
    retranslate();
}

void PendingFilesStrip::removeRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    files_.removeAt(row);
}

bool PendingFilesStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            removeRow(list_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PendingFilesStrip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void PendingFilesStrip::retranslate() {
    list_->setAccessibleName(t().general.pendingFilesBox());
    share_->setToolTip(t().general.webShare());
    share_->setAccessibleName(t().general.webShare());
    edit_->setToolTip(t().general.edit());
    edit_->setAccessibleName(t().general.edit());
    clear_->setToolTip(t().selectedFilesPage.deleteAll());
    clear_->setAccessibleName(t().selectedFilesPage.deleteAll());
}

}  // namespace qm
