// Changes posted from a page of another site are refused; the request's
// own pages, and clients that send neither Origin nor Referer, are not.
#include "support/CgiRun.h"
#include "support/Databases.h"
#include "support/Forms.h"
#include "support/PageText.h"

#include <gtest/gtest.h>

using namespace vdtest;

namespace {

using Env = std::map<std::string, std::string>;

struct OriginSite {
    Site site;
    SiteDatabases dbs{site};
    OriginSite() {
        site.WriteTemplates();
        site.WriteIni(dbs.IniLine() + "Debug=TRUE\r\n");
        dbs.AddUser("boss", "-1");
        dbs.AddDocType("ABC", "01", "Deeds");
    }
    CgiResult Post(const Fields& fields, Env env) const {
        if (!env.count("HTTP_HOST")) env["HTTP_HOST"] = "config.example:8080";
        return site.Run("", Body(fields), env);
    }
    // A settings post that keeps the site working.
    Fields SaveIni() const {
        return {{"User", "boss"},          {"ConfigOption", "SAVEINI"},         {"Homepage", "changed.htm"},
                {"HTMLPath", site.HtmlPath()}, {"TempPath", site.Path("temp/")}, {"ParameterPath", dbs.ParameterPath()}};
    }
    size_t Plans() const { return dbs.Query(dbs.BillingDb(), "select RateNum from Rate_Schedule").size(); }
};


const std::vector<Env> Foreign = {
    {{"HTTP_ORIGIN", "http://evil.example:8080"}},
    {{"HTTP_ORIGIN", "null"}},
    {{"HTTP_ORIGIN", "https://config.example:8080"}},  // another scheme
    {{"HTTP_ORIGIN", "http://evil.example"}, {"HTTP_REFERER", "http://config.example:8080/"}},
    {{"HTTP_REFERER", "http://config.example.evil.example:8080/x"}},
    {{"HTTP_REFERER", "http://config.example:8080@evil.example/"}},
    // A Host without a port is on the server's port, not on the scheme's.
    {{"HTTP_ORIGIN", "http://config.example"}, {"HTTP_HOST", "config.example"}, {"SERVER_PORT", "28081"}},
};

const std::vector<Env> Own = {
    {},
    {{"HTTP_ORIGIN", "http://CONFIG.example:8080"}},
    {{"HTTP_REFERER", "http://config.example:8080/cgi/vdconfig.exe?ConfigOption=x"}},
    {{"HTTP_ORIGIN", "https://config.example"}, {"HTTP_HOST", "config.example:443"}, {"HTTPS", "on"}},
    {{"HTTP_ORIGIN", "https://config.example"}, {"HTTP_HOST", "config.example"}, {"REQUEST_SCHEME", "https"}},
    // nginx passes the Host without its port; the server's port stands in.
    {{"HTTP_ORIGIN", "http://127.0.0.1:28081"}, {"HTTP_HOST", "127.0.0.1"}, {"SERVER_PORT", "28081"}},
    {{"HTTP_ORIGIN", "https://config.example:8443"}, {"HTTP_HOST", "config.example"}, {"SERVER_PORT", "8443"},
     {"HTTPS", "on"}},
    {{"HTTP_ORIGIN", "http://[::1]:28081"}, {"HTTP_HOST", "[::1]"}, {"SERVER_PORT", "28081"}},
    {{"HTTP_ORIGIN", "http://config.example"}, {"HTTP_HOST", "config.example"}, {"SERVER_PORT", "80"}},
};

}  // namespace

TEST(CrossOrigin, ForeignSettingsSavesAreRefusedAndWriteNothing) {
    OriginSite s;
    const std::string before = s.site.Read("vexweb.ini");
    for (const Env& env : Foreign) {
        CgiResult r = s.Post(s.SaveIni(), env);
        EXPECT_EQ(r.out, Refusal) << env.begin()->second;
        EXPECT_EQ(r.err.rfind("vdconfig: refused: ConfigOption=SAVEINI posted from another site: ", 0), 0u) << r.err;
        EXPECT_EQ(s.site.Read("vexweb.ini"), before);
    }
    EXPECT_EQ(s.Post(s.SaveIni(), Foreign[5]).err,
              "vdconfig: refused: ConfigOption=SAVEINI posted from another site: Referer "
              "http://config.example:8080@evil.example/ is not http://config.example:8080\n");
    EXPECT_EQ(s.Post(s.SaveIni(), Foreign.back()).err,
              "vdconfig: refused: ConfigOption=SAVEINI posted from another site: Origin http://config.example is not "
              "http://config.example:28081\n");
    for (const Env& env : Own) {
        s.site.Write("vexweb.ini", before);
        CgiResult r = s.Post(s.SaveIni(), env);
        EXPECT_NE(r.out.find("Settings have been saved"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(s.site.Read("vexweb.ini").find("Homepage=changed.htm"), std::string::npos);
    }
}

TEST(CrossOrigin, ForeignPlanSavesAndDeletesAreRefused) {
    OriginSite s;
    Fields plan = RatePlanFields("32767", "Gold");
    for (const Env& env : Foreign) EXPECT_EQ(s.Post(plan, env).out, Refusal);
    EXPECT_EQ(s.Plans(), 0u);
    for (const Env& env : Own) EXPECT_NE(s.Post(plan, env).out.find("has been saved"), std::string::npos);
    EXPECT_EQ(s.Plans(), Own.size());
    plan["RateNum"] = "0";
    plan["DataAction"] = "DELETE";
    plan["ConfirmDelete"] = "YES";
    EXPECT_EQ(s.Post(plan, Foreign[0]).out, Refusal);
    EXPECT_EQ(s.Plans(), Own.size());
    EXPECT_NE(s.Post(plan, Own[1]).out.find("has been deleted"), std::string::npos);
    // Pages that change nothing are served whatever the origin.
    EXPECT_NE(s.site.Run("User=boss", "", Foreign[0]).out.find("Configuration Settings"), std::string::npos);
}

// A server that names no host has no origin of its own: any origin a post
// names is foreign, "null" included; a post that names none still saves.
TEST(CrossOrigin, AServerThatNamesNoHostTakesNoNamedOrigin) {
    OriginSite s;
    Fields plan = RatePlanFields("32767", "Gold");
    for (const Env& env : std::vector<Env>{{{"HTTP_ORIGIN", "null"}}, {{"HTTP_REFERER", "about:blank"}}}) {
        Env noHost = env;
        noHost["HTTP_HOST"] = "";
        const CgiResult r = s.Post(plan, noHost);
        EXPECT_EQ(r.out, Refusal) << env.begin()->second;
        EXPECT_NE(r.err.find(env.begin()->second + " is not known"), std::string::npos) << r.err;
    }
    EXPECT_EQ(s.Plans(), 0u);
    EXPECT_NE(s.Post(plan, {{"HTTP_HOST", ""}}).out.find("has been saved"), std::string::npos);
}
