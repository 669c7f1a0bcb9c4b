// SPDX-License-Identifier: GPL-2.0-or-later
#include "ListCheck.h"

#include "DroppedFiles.h"
#include "Text.h"

#include <algorithm>

namespace pellarino {

// Loads and decodes the pictures named by list lines in the background and keeps one result for
// each line, with the line's text as the key. Check and CheckAdded both go through Start, which
// records a new generation in FStates and hands a job to FQueue. The job's outcome comes back to
// Checked, which drops outdated results, stores the message that FailureOf reads, and then runs
// the callbacks.
TListCheck::TListCheck(TPictureStorePtr pictures, QSize cardSize, TLoad load)
    // Nothing but checks asks this queue for decodings: it hands out no sources.
    : FCardSize(cardSize), FLoad(std::move(load)), FQueue([](const TDecoded&) {})
{
    if (!FLoad)
        FLoad = [pictures = std::move(pictures)](const std::string& line, const std::string& path) {
            return LoadPicture(pictures, line, path);
        };
}

void TListCheck::Check(const TLines& lines)
{
    // With again false, a line already known is skipped, whether its check is still running,
    // succeeded or failed.
    for (const std::string& line : lines)
        Start(line, false);
}

void TListCheck::CheckAdded(const TLines& lines)
{
    auto batch = std::make_shared<TBatch>();
    for (const std::string& line : lines)
        if (auto key = Start(line, true)) {
            batch->Keys.push_back(std::move(*key));
            ++batch->Left;
        }
    // Without a picture line there is nothing to wait for, so no batch is kept.
    if (batch->Left > 0)
        FBatches.push_back(std::move(batch));
}

std::optional<std::string> TListCheck::Start(const std::string& line, bool again)
{
    if (LineKind(line) != TLineKind::Picture)
        return std::nullopt;
    TState& state = FStates[line];
    if (state.Generation > 0 && !again)
        return line;
    // Must be read before the reset below clears Done. A line restarted while still running goes
    // from generation 1 to 2 but stays counted once: the result of generation 1 is dropped, and
    // only that of generation 2 lowers FRunning.
    if (state.Generation == 0 || state.Done)
        ++FRunning;
    // The old message goes too, so FailureOf reports nothing until the new result is in.
    state = TState{state.Generation + 1, false, std::nullopt};
    // The file is found now, against the current folder, exactly as the game finds it before
    // decoding ahead; the workers load it from there.
    FQueue.RequestChecked([load = FLoad, line, path = PicturePath(line)] { return load(line, path); },
                          FCardSize, [this, line, generation = state.Generation](const std::optional<TPictureFailure>& failure) {
                              Checked(line, generation, failure);
                          });
    return line;
}

void TListCheck::Checked(const std::string& key, int generation, const std::optional<TPictureFailure>& failure)
{
    TState& state = FStates[key];
    // A check started again meanwhile has the say.
    if (state.Generation != generation || state.Done)
        return;
    state.Done = true;
    --FRunning;
    if (failure)
        state.Message = QString::fromStdString(WithFullStop(FailureMessage(*failure)));

    // Finished batches are held here and leave FBatches before any callback runs, so a callback
    // may call CheckAdded without disturbing the loop below.
    std::vector<std::shared_ptr<TBatch>> done;
    for (const auto& batch : FBatches)
        if (std::count(batch->Keys.begin(), batch->Keys.end(), key) > 0 && --batch->Left == 0)
            done.push_back(batch);
    std::erase_if(FBatches, [](const auto& batch) { return batch->Left == 0; });

    if (OnChanged)
        OnChanged();
    for (const auto& batch : done) {
        std::vector<TFailed> failed;
        for (const std::string& line : batch->Keys)
            if (const auto message = FailureOf(line))
                failed.push_back({QString::fromStdString(BytesToUtf8(FileNamePart(line))), *message});
        if (!failed.empty() && OnAddedFailed)
            OnAddedFailed(failed);
    }
}

std::optional<QString> TListCheck::FailureOf(const std::string& line) const
{
    // A lookup with find adds no entry for an unknown line, which operator[] would do.
    const auto found = FStates.find(line);
    if (found == FStates.end() || !found->second.Done)
        return std::nullopt;
    return found->second.Message;
}

QString TListCheck::AddedFailedMessage(const std::vector<TFailed>& failed)
{
    const auto total = static_cast<int>(failed.size());
    QStringList lines;
    lines << (total == 1 ? QStringLiteral("Ein Bild kann das Spiel nicht zeigen:")
                         : QStringLiteral("%1 Bilder kann das Spiel nicht zeigen:").arg(total));
    // If kNamed were 3, five failures would give three named lines and then "und 2 weitere".
    const int named = std::min(total, kNamed);
    for (int i = 0; i < named; ++i)
        lines << QStringLiteral("\"%1\": %2").arg(failed[static_cast<std::size_t>(i)].Name, failed[static_cast<std::size_t>(i)].Message);
    if (total > named)
        lines << QStringLiteral("und %1 weitere").arg(total - named);
    lines << QStringLiteral("Sie bleiben in der Liste und sind dort markiert.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace pellarino
