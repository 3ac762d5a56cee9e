#pragma once

#include "support/form_fixture.h"
#include "support/rows.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "toolkit/failure.h"
#include "toolkit/list_box.h"

#include <QPushButton>
#include <string>
#include <vector>

// Small fixtures: at 1 000 frames a second, one byte a frame, a file is as many bytes as milliseconds.
inline const WavSpec compactWav{1000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8};

// A form with a song list of generated files.
struct CountFixture : FormFixture {
    explicit CountFixture(LengthReader readLength = readSongLength) : FormFixture(std::move(readLength)) {}

    // Writes a song of `milliseconds` and appends its path to the song list.
    std::string addSong(const std::string& name, std::int64_t milliseconds, WavSpec wav = compactWav) {
        const std::string path = dir.file(name);
        writeTone(path, milliseconds, wav);
        form->ListSong->Append(path);
        return path;
    }
    void addRow(const std::string& row) { form->ListSong->Append(row); }
    void count() { form->ButtonCount->click(); }

    std::vector<std::string> lengths() const { return rowsOf(*form->ListTime); }
    std::vector<std::string> songs() const { return rowsOf(*form->ListSong); }
    std::string total() const { return form->ButtonCount->text().toStdString(); }

    // The text the song list player fails with when it opens this file; empty when it opens.
    std::string playerFailure(const std::string& fileName) {
        MediaDevice player(DeviceType::AutoSelect, audio, "Song list");
        player.FileName = fileName;
        try {
            player.Open();
        } catch (const MediaFailure& failure) {
            return failure.what();
        }
        return {};
    }

    TempDir dir;
};
