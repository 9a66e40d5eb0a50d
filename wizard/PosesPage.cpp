#include "wizard/PosesPage.h"

#include "characters/Filesystem.h"
#include "wizard/PageIds.h"

#include <QListWidget>
#include <QVBoxLayout>

CPosesPage::CPosesPage(IInfo& info)
    : CInteriorPage(page_id::poses, QStringLiteral("Add Description to Character Poses"),
                    page_id::quality),
      info_(info) {
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("1004"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
}

void CPosesPage::Activate() {
    list_->clear();
    for (int i = 0; i < info_.GetPoseCount(); ++i) {
        const std::wstring fileName =
            characters::FromPath(characters::ToPath(info_.GetPosePicture(i)).filename());
        list_->addItem(QStringLiteral("%1. %2 \u2014 %3")
                           .arg(i + 1)
                           .arg(QString::fromStdWString(fileName),
                                QString::fromStdWString(info_.GetPoseDescription(i))));
    }
    emit completeChanged();
}

bool CPosesPage::isComplete() const {
    return info_.GetPoseCount() > 0;
}
