// The real-host tests' hand in a WWIV installation, built against WWIV's own
// SDK in WWIV's build tree (never part of VORLAN's): what wwivconfig asks
// for on its screens, done without them, and WWIV's message base read back
// as WWIV stored it.
//
//   wwiv_fixture editor BBSDIR STDIO|SOCKET COMMAND
//       the one external editor: QuickBBS files, the temp directory, STDIO
//       "Use STDIO: Yes" or SOCKET "No", COMMAND as Remote and Local
//   wwiv_fixture user BBSDIR NUMBER NAME PASSWORD SCREEN_LINES
//       a validated caller with ANSI colour and the external editor
//   wwiv_fixture dump BBSDIR SUB
//       every message of the sub (its file name, GENERAL): "message N",
//       "title: T", "text: L" and the L bytes of the text as stored, then a
//       line end
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/datafile.h"
#include "core/file.h"
#include "core/strings.h"
#include "sdk/config.h"
#include "sdk/filenames.h"
#include "sdk/msgapi/type2_text.h"
#include "sdk/names.h"
#include "sdk/status.h"
#include "sdk/user.h"
#include "sdk/usermanager.h"
#include "sdk/vardec.h"

using namespace wwiv::core;
using namespace wwiv::sdk;
using wwiv::sdk::msgapi::Type2Text;

namespace {

int usage() {
    std::cerr << "usage: wwiv_fixture editor BBSDIR STDIO|SOCKET COMMAND\n"
                 "       wwiv_fixture user BBSDIR NUMBER NAME PASSWORD SCREEN_LINES\n"
                 "       wwiv_fixture dump BBSDIR SUB\n";
    return 2;
}

int editor(const Config& config, const std::string& mode, const std::string& command) {
    if (command.size() > 66) {
        std::cerr << "the command has " << command.size() << " characters; WWIV's field holds 66\n";
        return 1;
    }
    editorrec e{};
    std::memset(&e, 0, sizeof e);
    wwiv::strings::to_char_array(e.description, "VORLAN");
    wwiv::strings::to_char_array(e.filename, command);
    wwiv::strings::to_char_array(e.filenamecon, command);
    e.bbs_type = 1;  // QuickBBS
    e.ansir = ansir_ansi | ansir_no_DOS | ansir_temp_dir;
    if (mode == "STDIO") {
        e.ansir |= ansir_stdio;
    } else if (mode != "SOCKET") {
        return usage();
    }
    DataFile<editorrec> file(
        FilePath(config.datadir(), EDITORS_DAT),
        File::modeReadWrite | File::modeBinary | File::modeCreateFile | File::modeTruncate);
    if (!file || !file.Write(&e)) {
        std::cerr << "cannot write " << EDITORS_DAT << "\n";
        return 1;
    }
    return 0;
}

int user(const Config& config, int number, const std::string& name, const std::string& password,
         int lines) {
    const std::vector<uint8_t> colors{7, 11, 14, 13, 31, 10, 12, 9, 5, 3};
    const std::vector<uint8_t> bw_colors{7, 15, 15, 15, 112, 15, 15, 7, 7, 7};
    User u{};
    u.ZeroUserData();
    User::CreateNewUserRecord(&u, 50, 50, 0, 0.0f, colors, bw_colors);
    u.set_name(name);
    u.real_name(name);
    u.password(password);
    u.sl(50);
    u.dsl(50);
    u.set_flag(User::flag_ansi);
    u.set_flag(User::status_color);
    u.screen_width(80);
    u.screen_lines(lines);
    u.default_editor(1);
    // Everything the logon asks for when it is missing.
    u.birthday_mdy(1, 2, 1980);
    u.gender('N');
    u.country("USA");
    u.zip_code("10001");
    u.street("1 Test Street");
    u.city("Testville");
    u.state("NY");
    u.voice_phone("212-555-0100");
    u.data_phone("212-555-0100");
    u.computer_type(1);
    if (!UserManager(config).writeuser(&u, number)) {
        std::cerr << "cannot write user " << number << "\n";
        return 1;
    }
    Names names(config);
    names.Load();
    names.Add(u.name(), number);
    names.Save();
    StatusMgr status(config.datadir());
    status.Run([](Status& s) { s.increment_num_users(); });
    return 0;
}

// The stored text of every post, as WWIV keeps it in the sub's .dat: its
// own header lines and control lines included, not the SDK's reading of it
// (which trims every line and drops the empty ones).
int dump(const Config& config, const std::string& sub_name) {
    DataFile<postrec> sub(FilePath(config.datadir(), sub_name + ".sub"));
    if (!sub) {
        std::cerr << "no sub " << sub_name << "\n";
        return 1;
    }
    Type2Text texts(FilePath(config.msgsdir(), sub_name + ".dat"));
    // Record 0 is the sub's own header.
    for (int n = 1; n < static_cast<int>(sub.number_of_records()); ++n) {
        postrec post{};
        const auto text = sub.Read(n, &post) ? texts.readfile(post.msg) : std::nullopt;
        if (!text) {
            std::cerr << "cannot read message " << n << "\n";
            return 1;
        }
        std::cout << "message " << n << "\ntitle: " << post.title << "\ntext: " << text->size()
                  << "\n"
                  << *text << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string what = argv[1];
    const Config config(argv[2]);
    if (!config.IsInitialized()) {
        std::cerr << "no WWIV configuration in " << argv[2] << "\n";
        return 1;
    }
    if (what == "editor" && argc == 5) return editor(config, argv[3], argv[4]);
    if (what == "user" && argc == 7)
        return user(config, std::stoi(argv[3]), argv[4], argv[5], std::stoi(argv[6]));
    if (what == "dump" && argc == 4) return dump(config, argv[3]);
    return usage();
}
