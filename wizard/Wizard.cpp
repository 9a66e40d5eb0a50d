#include "wizard/Wizard.h"

#include "app/CharacterDocument.h"
#include "app/DescriptionLoad.h"
#include "app/Dialogs.h"
#include "app/PackageOpen.h"
#include "app/PackageSave.h"
#include "characters/Utf8.h"
#include "resources/ResourcePaths.h"
#include "wizard/FinishPage.h"
#include "wizard/PageIds.h"
#include "wizard/WelcomePage.h"

#include <exception>
#include <utility>

CWizard::CWizard(CCharacterDocument& document, QWidget* parent)
    : QWizard(parent), welcomePage_(new CWelcomePage), actionPage_(new CActionPage(*this)),
      openPage_(new COpenPage(*this)), openDescriptionPage_(new COpenDescriptionPage(*this)),
      enterPage_(new CEnterPage(*this)), posesPage_(new CPosesPage(*this)),
      savePage_(new CSavePage(*this)), finishPage_(new CFinishPage), document_(document),
      qualityPage_(new CQualityPage(*this)) {
    //: The program's name, kept as it is unless the program is known by another name there.
    setWindowTitle(tr("Velmora Character Wizard"));
    setWindowIcon(ApplicationIcon());
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::HaveHelpButton, false);
    setPixmap(QWizard::LogoPixmap, QPixmap(QString::fromLatin1(headerPicturePath)));

    setPage(page_id::welcome, welcomePage_);
    setPage(page_id::action, actionPage_);
    setPage(page_id::openPackage, openPage_);
    setPage(page_id::openDescription, openDescriptionPage_);
    setPage(page_id::details, enterPage_);
    setPage(page_id::poses, posesPage_);
    setPage(page_id::quality, qualityPage_);
    setPage(page_id::save, savePage_);
    setPage(page_id::finish, finishPage_);
    setStartId(page_id::welcome);
    // Saving is final, yet the button that saves still reads as the way on.
    savePage_->setButtonText(QWizard::CommitButton, buttonText(QWizard::NextButton));

    connect(this, &QWizard::currentIdChanged, this, &CWizard::OnCurrentIdChanged);
}

void CWizard::StartOnDetailsPage() {
    setStartId(page_id::details);
}

void CWizard::OnCurrentIdChanged(int id) {
    if (auto* interior = qobject_cast<CInteriorPage*>(page(id)))
        interior->Activate();
}

void CWizard::SetBackPage(int pageId) {
    backPage_ = pageId;
}

void CWizard::ResetCharacter() {
    ::ResetCharacter(document_);
}

std::wstring CWizard::GetPackagePath() const {
    return document_.record.packagePath;
}

bool CWizard::OpenPackage(const std::wstring& packagePath) {
    return ::OpenPackage(packagePath, document_, this);
}

std::wstring CWizard::GetDescriptionPath() const {
    return document_.record.descriptionPath;
}

bool CWizard::LoadDescription(const std::wstring& descriptionPath) {
    return ::LoadDescription(descriptionPath, document_, this);
}

int CWizard::TakeBackPage() {
    const int pageId = backPage_.value_or(-1);
    backPage_.reset();
    return pageId;
}

bool CWizard::HasBackPage() const {
    return backPage_.has_value();
}

std::wstring CWizard::GetName() const {
    return document_.record.character.name;
}

void CWizard::SetName(const std::wstring& name) {
    document_.record.character.name = name;
}

std::wstring CWizard::GetAvatar() const {
    return document_.record.character.avatar;
}

void CWizard::SetAvatar(const std::wstring& avatar) {
    document_.record.character.avatar = avatar;
}

std::wstring CWizard::GetKeywords() const {
    return document_.record.character.keywords;
}

void CWizard::SetKeywords(const std::wstring& keywords) {
    document_.record.character.keywords = keywords;
}

int CWizard::GetPoseCount() const {
    return static_cast<int>(document_.record.character.poses.size());
}

std::wstring CWizard::GetPoseDescription(int index) const {
    return document_.record.character.poses.at(static_cast<std::size_t>(index)).description;
}

std::wstring CWizard::GetPosePicture(int index) const {
    return document_.record.character.poses.at(static_cast<std::size_t>(index)).picture;
}

void CWizard::RemovePose(int index) {
    auto& poses = document_.record.character.poses;
    poses.erase(poses.begin() + index);
}

void CWizard::InsertPose(int index, const std::wstring& picture) {
    auto& poses = document_.record.character.poses;
    poses.insert(poses.begin() + index, characters::CPose{picture, std::wstring()});
}

void CWizard::MovePose(int from, int to) {
    auto& poses = document_.record.character.poses;
    characters::CPose moved = std::move(poses.at(static_cast<std::size_t>(from)));
    poses.erase(poses.begin() + from);
    poses.insert(poses.begin() + to, std::move(moved));
}

void CWizard::SetPoseDescription(int index, const std::wstring& description) {
    document_.record.character.poses.at(static_cast<std::size_t>(index)).description = description;
}

std::wstring CWizard::GetPackageName() const {
    const CCharacterRecord& record = document_.record;
    return record.packageName.empty() ? record.character.name : record.packageName;
}

void CWizard::SetPackageName(const std::wstring& packageName) {
    document_.record.packageName = packageName;
}

std::wstring CWizard::GetDestinationFolder() const {
    return document_.record.destinationFolder;
}

void CWizard::SetDestinationFolder(const std::wstring& folder) {
    document_.record.destinationFolder = folder;
}

bool CWizard::SavePackage(const std::wstring& packagePath) {
    try {
        return ::SavePackage(this, packagePath, document_);
    } catch (const std::exception& error) {
        // Only the test for an existing file escapes the save's own handling (a folder that
        // cannot be read, say). Exceptions must not cross the event loop, so the user hears of
        // it here and stays on the page.
        GetDialogs().ShowError(this, characters::FromUtf8(error.what()));
        return false;
    }
}

characters::ExportSettings& CWizard::GetExportSettings() {
    return document_.exportSettings;
}
