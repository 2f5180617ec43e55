/*
 * Checks how one folder notification becomes a backup announcement. backup_media_paths keeps the
 * paths from creations, modifications and both sides of a rename whose lower-cased final extension
 * is in the media list, and turns them into text with invalid bytes replaced. Removals and watcher
 * errors give nothing. on_backup_folder_event emits the kept paths as one event, or emits nothing
 * when none are kept.
 */
#include "support/test_platform.h"
#include "backup_folder_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "page_command_test_app.h"

namespace {

namespace fs = std::filesystem;
using tessivar::backup_media_paths;
using weft::ChangeKind;
using weft::FolderChange;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Wraps the paths in one change of the given kind and filters them with the shared test services.
std::vector<std::string> kept(ChangeKind kind, std::vector<fs::path> paths) {
  return backup_media_paths(FolderChange{kind, std::move(paths)}, test_support::services());
}

TEST(BackupMediaExtensions, AreTheFifteenMediaTypes) {
  EXPECT_THAT(tessivar::backup_media_extensions,
              ElementsAre("jpg", "jpeg", "png", "heic", "heif", "gif", "webp", "tiff", "bmp", "mp4",
                          "mov", "m4v", "avi", "mkv", "webm"));
}

TEST(BackupMediaPaths, KeepCreationsAndModificationsOnly) {
  const fs::path photo = "/p/IMG_0001.JPG";
  for (const ChangeKind kind : {ChangeKind::creation, ChangeKind::modification,
                                ChangeKind::rename_from, ChangeKind::rename_to}) {
    // The output keeps the path's original case; only the extension comparison is lower-cased.
    EXPECT_THAT(kept(kind, {photo}), ElementsAre("/p/IMG_0001.JPG")) << static_cast<int>(kind);
  }
  EXPECT_THAT(kept(ChangeKind::removal, {photo}), IsEmpty());
  // A watcher error gives nothing, even though it names a path.
  EXPECT_THAT(backup_media_paths(weft::WatcherError{"lost", {photo}}, test_support::services()), IsEmpty());
}

TEST(BackupMediaPaths, JudgeTheLowerCasedExtensionOfTheLastComponent) {
  // tif is not in the list, and only the extension of the final component counts. So
  // photo.jpeg.part and readme inside a folder named p.jpg are both rejected.
  const std::pair<std::string_view, bool> cases[] = {
      {"/p/a.jpg", true},          {"/p/photo.JPEG", true},       {"/p/clip.WebM", true},
      {"/p/album.png", true},      {"/p/x.TIFF", true},           {"/p/movie.mkv", true},
      {"/p/scan.tif", false},      {"/p/.jpg", false},            {"/p/photo", false},
      {"/p/photo.", false},        {"/p/photo.jpeg.part", false}, {"/p/..", false},
      {"/p/raw.CR2", false},       {"/p/a.jpgx", false},          {"/p/a.jp", false},
      {"/p.jpg/readme", false},    {"/p/a.\xFFjpg", false},       {"/p/a.J\xC3\x8FPG", false},
      {"/p/a.\xE2\x84\xAAMV", false},  // the Kelvin sign lowers to "k": "kmv" is no extension
      {"/p/a.m\xE2\x84\xAAv", true},   // ... and in "mKv" it makes "mkv"
  };
  for (const auto& [path, announced] : cases) {
    EXPECT_EQ(kept(ChangeKind::creation, {fs::path(path)}).size(), announced ? 1u : 0u) << path;
  }
}

TEST(BackupMediaPaths, KeepTheOrderAndWriteInvalidBytesAsReplacementCharacters) {
  EXPECT_THAT(kept(ChangeKind::modification,
                   {"/p/b.mov", "/p/notes.txt", "/p/\xFF\xFE/a.heic", "/p/a.gif"}),
              ElementsAre("/p/b.mov", "/p/\uFFFD\uFFFD/a.heic", "/p/a.gif"));
}

TEST(OnBackupFolderEvent, EmitsOneEventWithTheKeptPathsOrNone) {
  test_support::PageCommandTestApp app;
  const weft::AppHandle handle = app.app().handle();
  std::vector<std::string> payloads;
  handle.listen("tessivar://backup/new-file",
                [&](const weft::Event& event) { payloads.push_back(event.payload); });

  const weft::FolderNotification notifications[] = {
      FolderChange{ChangeKind::creation, {"/p/a.jpg", "/p/b.txt", "/p/c.MOV"}},
      FolderChange{ChangeKind::creation, {"/p/b.txt"}},
      FolderChange{ChangeKind::removal, {"/p/a.jpg"}},
      weft::WatcherError{"lost", {"/p/a.jpg"}},
  };
  for (const weft::FolderNotification& notification : notifications) {
    tessivar::on_backup_folder_event(handle, notification);
  }
  // Of the four notifications, only the first emits. Its kept paths arrive as one JSON array in
  // input order, with the .txt dropped.
  EXPECT_THAT(payloads, ElementsAre(R"(["/p/a.jpg","/p/c.MOV"])"));
}

}  // namespace
