// The real-host tests' hand in a WWIV installation, built against WWIV's own
// SDK in WWIV's build tree (never part of VORLAN's): the board's callers,
// made without WWIV's new-user questions, and WWIV's message base read back
// as WWIV stored it. The editor is set up as a sysop does it, in wwivconfig,
// and each caller picks it under Defaults.
//
//   wwiv_fixture user BBSDIR NUMBER NAME PASSWORD SCREEN_LINES
//       a validated caller with ANSI colour, still on WWIV's line editor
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
    std::cerr << "usage: wwiv_fixture user BBSDIR NUMBER NAME PASSWORD SCREEN_LINES\n"
                 "       wwiv_fixture dump BBSDIR SUB\n";
    return 2;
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
    if (what == "user" && argc == 7)
        return user(config, std::stoi(argv[3]), argv[4], argv[5], std::stoi(argv[6]));
    if (what == "dump" && argc == 4) return dump(config, argv[3]);
    return usage();
}
