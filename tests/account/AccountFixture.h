// The shell on the account screens, with the requests it sent read back by path.
#pragma once

#include <string>
#include <vector>

#include "protocol/FormCodec.h"
#include "support/ProfileReply.h"
#include "support/ShellFixture.h"

namespace gira::testing {

struct AccountFixture {
    ShellFixture f;
    std::string idioma = "ES";

    std::string en(const std::string& name) const { return idioma == "EN" ? name + "EN" : name; }
    void toLogin(const std::string& lang = "ES") {
        idioma = lang;
        f.startToMenu1(lang);
        f.run("tap " + en("bConReg"));
    }
    void toRegistro(const std::string& lang = "ES") {
        toLogin(lang);
        f.run("tap " + en("bRegistro"));
    }
    // Indices (into the scripted requests) of the requests sent to `path`.
    std::vector<std::size_t> sentTo(const std::string& path) const {
        std::vector<std::size_t> out;
        const auto& requests = f.scriptedHttp.requests;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const auto& url = requests[i].url;
            if (url.size() >= path.size() &&
                url.compare(url.size() - path.size(), path.size(), path) == 0) {
                out.push_back(i);
            }
        }
        return out;
    }
    form::Values fields(std::size_t i) const {
        return form::decode(f.scriptedHttp.requests.at(i).body);
    }
    // Answers request i and lets the reply run.
    void reply(std::size_t i, const std::string& body) {
        f.scriptedHttp.answer(i, body);
        f.run("net");
    }
};

}  // namespace gira::testing
