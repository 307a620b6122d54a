// The road's vendor-store stage, headless. First the vendor: the world's
// account lists the character Shopper for this stage's starts only
// ("shopper on", then "shopper off": the other stages' rosters stay), whose
// play enters the merchant's outpost (tests/Net/Peer/WorldShop.h). One
// start looks: the entry, the carried gold and items and the merchant's
// point on the screen come from the game view's state lines, and the
// inventory key opens the inventory window, whose frame tree holds its bag
// bar and equipment page. A second
// clicks the merchant there (its default action asks for the dialogue),
// buys 3 of the material with the input script (the row, the quantity
// typed, "BtnBuy") and sells the stack on the sell tab, captured four
// times; vendor_check.py checks the merchant's server's records, the state
// lines, the trees and the typed quantity's pixels. The pictures are
// docs/screens/vendor-buy.png and vendor-sell.png.
//
// Then the store: the installed Vd logs in with the road's account
// (-email=tester@vendral.test -password=secret7 -character=Hero) and stops
// at character select, where the input script's "store" line (a test
// build's; the release road's program is built with the tests) has the
// pre-game open the store. The store asks the world's auth server to open
// (answered 0) and for its price list (a few product codes in currency 1);
// its start page is captured with its frame tree (the house's capture
// list). The run then clicks the start page's tile of product 49, which
// shows its details on the catalog page, and the details' "add to cart",
// which puts it in the bar's cart, presses the bar's checkout (the peer
// prices the cart in currency 1 with method 13), types the billing
// address, clicks "CheckoutNext" (the peer decodes the order and answers
// it with number 4242) and leaves from the confirmation; each step is
// captured, and the last capture, with character select back, ends the
// run. A second start finds no store account (the peer answers the open
// 176): the checkout asks for one, the run signs in with an existing one
// (the peer takes the login and prices the list again), reaches the
// checkout, goes back and leaves with the product in the cart, which asks
// first and empties the cart. vendor_store_check.py
// checks the logs, the trees and the peer's decoded order and login; the
// stage checks the peer's counts of the opens, price lists, orders, logins
// and closes.
// The pictures are docs/screens/store-start.png, store-details.png and
// store-confirm.png.
//
// Release road only, as the other picture stages.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Road.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStoreRunSeconds = 60;
// The world's merchant (tests/Net/Peer/WorldShop.h).
constexpr uint32_t kMerchantAgent = 22;
// Frames after the store window first shows: its page fades in and the
// price list arrives well within them.
constexpr uint32_t kStoreStartFrames = 40;

// The peer's counter name, waited for until it reaches at least value.
uint64_t PeerCountAtLeast(RoadContext &road, const std::string &name, uint64_t value, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    uint64_t now = 0;
    while (true) {
        const auto counts = RoadPeerCounts(road);
        const auto found = counts.find(name);
        now = found == counts.end() ? 0 : found->second;
        if (now >= value || std::chrono::steady_clock::now() >= until)
            return now;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A capture of a start: when (a trigger) into base + ".png".
struct ShopCapture {
    std::string when, base;
};
// A start with args, the input script of lines and the captures {when,
// base}; its log in the first base + ".log".
RoadRun StageRun(RoadContext &road, const std::string &name, const std::vector<std::string> &args,
                 const std::vector<std::string> &lines, const std::vector<ShopCapture> &captures,
                 const std::vector<std::string> &extraEnv = {}) {
    const std::string input = road.root + "/vendor-" + name + ".input";
    {
        std::ofstream script(input, std::ios::binary);
        for (const std::string &line : lines)
            script << line << "\n";
    }
    std::string list;
    for (const ShopCapture &c : captures) {
        fs::remove(c.base + ".png");
        list += (list.empty() ? "" : ",") + c.when + ":" + c.base + ".png";
    }
    printf("   -- %s: Vd", name.c_str());
    for (const std::string &a : args)
        printf(" %s", a.c_str());
    printf(", captures %s\n", list.c_str());
    fflush(stdout);
    const long long report = ReportSize(road);
    std::vector<std::string> env = extraEnv;
    env.push_back("VD_INPUT=" + input);
    env.push_back("VD_CAPTURE=" + list);
    const RoadRun run = RoadStart(road, road.installed, args, env, kStoreRunSeconds);
    std::ofstream(captures.front().base + ".log", std::ios::binary) << run.output;
    RoadCheck(road, !run.timedOut && run.exitCode == 0, name + ": exit code " + std::to_string(run.exitCode));
    RoadCheck(road, ReportSize(road) == report, name + ": no crash report");
    bool written = true;
    for (const ShopCapture &c : captures)
        written = written && fs::exists(c.base + ".png");
    RoadCheck(road, written, name + ": every picture written");
    if (run.timedOut || run.exitCode != 0 || !written)
        printf("   --- standard error (last 3000 bytes)\n%s\n",
               run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0).c_str());
    return run;
}

// As Shopper, Enter at character select first.
RoadRun ShopRun(RoadContext &road, const std::string &name, const std::vector<std::string> &lines,
                const std::vector<ShopCapture> &captures, const std::vector<std::string> &extraEnv = {}) {
    std::vector<std::string> script = {"# Enter at character select plays Shopper", "UiCharSelect+5 key Return"};
    script.insert(script.end(), lines.begin(), lines.end());
    return StageRun(road, name, RoadPlayArgs("Shopper"), script, captures, extraEnv);
}

// The vendor window's points the deal clicks, in window pixels (the
// window's place and layout at the road's screen: its tree in a capture
// of the first look at it, tests/Net/Peer/WorldShop.h's goods): the
// material's row (the first good), the quantity's edit, "BtnBuy", the sell
// tab, the bought stack's row on the sell page (the third of bag 0, below
// the two carried items) and "BtnSell".
struct VendorPoints {
    const char *what;
    int x, y;
};
constexpr VendorPoints kMaterialRow{"the material's row", 222, 346};
constexpr VendorPoints kQuantityEdit{"the quantity", 360, 660};
constexpr VendorPoints kBuyButton{"BtnBuy", 252, 722};
constexpr VendorPoints kSellTab{"the sell tab", 88, 259};
constexpr VendorPoints kStackRow{"the bought stack's row", 222, 535};
constexpr VendorPoints kSellButton{"BtnSell", 252, 722};

std::string Click(const std::string &when, const VendorPoints &p) {
    return when + " click " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n# " + p.what;
}

// The start page's tile of product 49 (a skill pack whose rule answers a
// fixed count: the test account may buy it without catalog rows), in the
// second section's row.
constexpr VendorPoints kProductTile{"the tile of product 49", 356, 650};
// The details view's "add to cart" (its child 0), at its middle once the
// view has come to rest.
constexpr VendorPoints kAddToCart{"add to cart", 336, 184};
// The bar's checkout (its child 1), pressed by message: the bar's buttons
// take their width from their labels, and the road's world serves no text
// string files for them, so the button has no width a click could hit.
const std::string kPressCheckout = "press StoreNavBar 1\n# checkout";
// The bar's leave (its child 2) and the leave question's confirming button
// (the store's child 22, its button 6), pressed so for the same reason.
const std::string kPressLeave = "press StoreNavBar 2\n# leave";
const std::string kPressLeaveYes = "press StoreWindow 22 6\n# leave: yes";
// Frames after the store window has gone: character select is back.
const std::string kStoreGone = "StoreWindow-10";


uint64_t Count(const std::map<std::string, uint64_t> &c, const char *name) {
    const auto found = c.find(name);
    return found == c.end() ? uint64_t(0) : found->second;
}

// The run's store requests the peer answered since before, one of each
// (the close goes out as the store closes; the peer counts it once read).
void StorePeerChecks(RoadContext &road, const std::map<std::string, uint64_t> &before, const std::string &name,
                     const std::vector<const char *> &once) {
    for (const char *counter : once) {
        const uint64_t now = PeerCountAtLeast(road, counter, Count(before, counter) + 1, 5);
        RoadCheck(road, now == Count(before, counter) + 1,
                  name + ": the peer answered one request \"" + counter + "\"");
    }
}

// The checkout's address form, in window pixels (its tree in a capture of
// the checkout): the first street line, the city, the postal code and the
// country's drop list, opened by a click, where Down moves to the next
// country, closed by a second click (Return would reach the page's
// forward button first); and the page's "CheckoutNext" (the store's child
// 6, which sends the order).
constexpr VendorPoints kStreet{"the street", 740, 127};
constexpr VendorPoints kCity{"the city", 740, 213};
constexpr VendorPoints kPostal{"the postal code", 740, 237};
constexpr VendorPoints kCountry{"the country list", 740, 182};
constexpr VendorPoints kCheckoutNext{"CheckoutNext", 892, 688};
// The link page's choice of an existing store account (its child 1), the
// account's name and password (its children 3 and 4), the login
// page's "LoginNext" (the store's child 12), and the checkout's back (the
// store's child 2: the bar shows on the catalog's and start pages only).
constexpr VendorPoints kLinkExistingChoice{"an existing store account", 500, 122};
constexpr VendorPoints kLinkName{"the store account's name", 500, 146};
constexpr VendorPoints kLinkPassword{"the store account's password", 500, 170};
constexpr VendorPoints kLoginNext{"LoginNext", 842, 688};
constexpr VendorPoints kCheckoutBack{"the checkout's back", 132, 688};
// No '@': the fed text's characters come under their own keys, and that
// one needs Shift on the layout.
constexpr char kStoreLoginName[] = "Shopper7";
// The confirmation's "leave the store" (its child 1), at its middle.
constexpr VendorPoints kConfirmLeave{"the confirmation's leave", 891, 199};

// The store at character select: the installed Vd logs in with the road's
// account, the input script's "store" line opens the store, and the run
// clicks the start page's tile of product 49 and the details' "add to
// cart". The order run then presses the bar's checkout, types the billing
// address, sends the order (the peer prices the cart in currency 1 with
// method 13 and answers the order with number 4242) and leaves from the
// confirmation; the leave run leaves from the catalog with the product in
// the cart, which asks first.
void StoreStart(RoadContext &road) {
    const std::string base = road.root + "/vendor-store-";
    const std::string start = "StoreStartPage+" + std::to_string(kStoreStartFrames);
    const std::string at = "StoreCheckoutPage+";
    const auto when = [&](int frames) { return at + std::to_string(frames); };
    const std::vector<std::string> lines = {
        "# The pre-game opens the store at character select",
        "UiCharSelect+5 store",
        Click(start, kProductTile),
        Click("StoreDetailsView+150", kAddToCart),
        "StoreDetailsView+200 " + kPressCheckout,
        Click(when(600), kStreet),
        when(602) + " text 12 Harbour Road",
        Click(when(604), kCity),
        when(606) + " text Vendral",
        Click(when(608), kPostal),
        when(610) + " text 10115",
        Click(when(612), kCountry),
        when(614) + " key Down",
        when(616) + " key Down",
        when(618) + " key Down",
        Click(when(620), kCountry),
        Click(when(631), kCheckoutNext),
        Click("StoreConfirmPage+30", kConfirmLeave),
    };
    // The checkout page asks the cart's price a second after it shows (its
    // refresh waits out a busy server): its capture, and the typing after
    // it, come well after that on a fast machine too. The last capture,
    // which ends the run, shows character select again once the store has
    // gone.
    auto before = RoadPeerCounts(road);
    const RoadRun run = StageRun(road, "store", RoadPlayArgs(), lines,
                                 {{start, base + "start"},
                                  {"StoreDetailsView+150", base + "details"},
                                  {"StoreDetailsView+200", base + "cart"},
                                  {when(600), base + "checkout"},
                                  {when(630), base + "filled"},
                                  {"StoreConfirmPage+30", base + "confirm"},
                                  {kStoreGone, base + "left"}});
    RoadCheck(road, run.output.find("Ui: screen store") != std::string::npos, "the store screen showed");
    if (!fs::exists(base + "start.png"))
        return;
    StorePeerChecks(road, before, "store", {"storeopen", "storeprices", "storeclose", "storeorder"});
    RoadCheck(road, Count(RoadPeerCounts(road), "storecart") > Count(before, "storecart"),
              "store: the peer priced the checkout's cart");
    std::string orders = RoadPeerSay(road, "storelog", "storelog");
    orders = orders.size() > 9 ? orders.substr(9) : "";
    const RoadRun check = RoadStart(road, VD_ROAD_PYTHON,
                                    {VD_ROAD_DIR "/vendor_store_check.py", base + "start.log", base + "start.png",
                                     base + "details.png", base + "cart.png", base + "checkout.png",
                                     base + "filled.png", base + "confirm.png", base + "left.png", orders},
                                    {}, 120);
    RoadCheckerLines(road, check, "store: ", "store checker");

    // Without a store account (the peer answers the open 176), the
    // checkout asks for one: the run chooses the existing account, types
    // its name and password and sends them ("LoginNext"); the peer takes
    // the login and prices the list again, and the checkout shows. Back on
    // the catalog, leaving with the product in the cart asks first: each
    // page and the question are made at the click or press, so a few
    // frames do.
    const std::string link = "StoreLinkPage+";
    const std::vector<std::string> leave = {
        "UiCharSelect+5 store",
        Click(start, kProductTile),
        Click("StoreDetailsView+150", kAddToCart),
        "StoreDetailsView+200 " + kPressCheckout,
        Click(link + "30", kLinkExistingChoice),
        Click(link + "32", kLinkName),
        link + "34 text " + kStoreLoginName,
        Click(link + "36", kLinkPassword),
        link + "39 text secret7",
        Click(link + "45", kLoginNext),
        Click("StoreCheckoutPage+60", kCheckoutBack),
        "StoreCheckoutPage+63 " + kPressLeave,
        "StoreCheckoutPage+66 " + kPressLeaveYes,
    };
    before = RoadPeerCounts(road);
    RoadCheck(road, RoadPeerSay(road, "store unlinked", "store") == "store unlinked",
              "store-leave: the account has no store account");
    StageRun(road, "store-leave", RoadPlayArgs(), leave,
             {{"StoreDetailsView+200", base + "leave-cart"},
              {link + "30", base + "link"},
              {link + "44", base + "login"},
              {"StoreCheckoutPage+60", base + "linked"},
              {"StoreCheckoutPage+65", base + "leave"},
              {kStoreGone, base + "leave-left"}});
    RoadCheck(road, RoadPeerSay(road, "store linked", "store") == "store linked",
              "store-leave: the account's store account is back");
    StorePeerChecks(road, before, "store-leave", {"storeopen", "storelogin", "storeclose"});
    const uint64_t priced = PeerCountAtLeast(road, "storeprices", Count(before, "storeprices") + 2, 5);
    RoadCheck(road, priced == Count(before, "storeprices") + 2,
              "store-leave: the peer answered two price lists, a guest's and the linked account's");
    std::string logins = RoadPeerSay(road, "storelog", "storelog");
    logins = logins.size() > 9 ? logins.substr(9) : "";
    const RoadRun leaveCheck =
        RoadStart(road, VD_ROAD_PYTHON,
                  {VD_ROAD_DIR "/vendor_store_check.py", "--leave", base + "leave-cart.log", base + "leave-cart.png",
                   base + "link.png", base + "login.png", base + "linked.png", base + "leave.png",
                   base + "leave-left.png", logins},
                  {}, 120);
    RoadCheckerLines(road, leaveCheck, "store-leave: ", "store leave checker");

    // The start page in a window on a virtual X server, whose pixels agree
    // with the headless start's; then the bar's leave, with the cart empty,
    // closes the store at once.
    Xvfb xvfb = StartXvfb();
    RoadCheck(road, xvfb.pid > 0, "store-xvfb: a virtual X server (Xvfb) " + xvfb.display);
    if (xvfb.pid > 0) {
        before = RoadPeerCounts(road);
        StageRun(road, "store-xvfb", RoadPlayArgs(), {"UiCharSelect+5 store", start + " " + kPressLeave},
                 {{start, base + "xvfb-start"}, {kStoreGone, base + "xvfb-left"}}, {"DISPLAY=" + xvfb.display});
        StorePeerChecks(road, before, "store-xvfb", {"storeopen", "storeprices", "storeclose"});
        const RoadRun xvfbCheck =
            RoadStart(road, VD_ROAD_PYTHON,
                      {VD_ROAD_DIR "/vendor_store_check.py", "--xvfb", base + "xvfb-start.log",
                       base + "xvfb-start.png", base + "start.png", base + "xvfb-left.png"},
                      {}, 120);
        RoadCheckerLines(road, xvfbCheck, "store-xvfb: ", "store Xvfb checker");
    }
    StopXvfb(xvfb);
}

// The shown frames of a procedure's name in a capture's frame tree.
size_t ShownFrames(const std::string &tree, const std::string &proc) {
    const std::string mark = "\"proc\":\"" + proc + "\"";
    size_t n = 0;
    for (size_t at = tree.find(mark); at != std::string::npos; at = tree.find(mark, at + 1)) {
        const size_t shown = tree.find("\"shown\":", at);
        const size_t next = tree.find("{\"id\":", at);
        if (shown != std::string::npos && (next == std::string::npos || shown < next) &&
            tree.compare(shown + 8, 4, "true") == 0)
            ++n;
    }
    return n;
}

// The inventory window the key opened: one window with its bag bar of five
// places and the trash, and its equipment page with the nine places and
// the cape place of the own character; no bag open (the preference names
// none).
void InventoryChecks(RoadContext &road, const std::string &tree) {
    RoadCheck(road, !tree.empty(), "inventory: the capture's frame tree was written");
    if (tree.empty())
        return;
    RoadCheck(road, ShownFrames(tree, "Inventory") == 1, "inventory: the key opened the inventory window");
    RoadCheck(road, ShownFrames(tree, "InvBags") == 1 && ShownFrames(tree, "InvTrash") == 1,
              "inventory: the bag bar shows with its trash");
    RoadCheck(road, ShownFrames(tree, "InvEquipment") == 1, "inventory: the equipment page shows");
    const size_t slots = ShownFrames(tree, "InvSlot");
    RoadCheck(road, slots == 5 + 9 + 1,
              "inventory: 15 places show (5 bags, 9 equipment places and the cape): " + std::to_string(slots));
    RoadCheck(road, ShownFrames(tree, "InvBag") == 0, "inventory: no bag is open");
}

// Shopper enters the merchant's outpost (the entry, the inventory the
// server gave and the merchant's point on the screen from the state lines
// of the game view's frame 20, and the inventory window its key opens);
// then, in a second start, clicks the
// merchant there, buys 3 of the material and sells the stack again, with
// captures of the window opened, the purchase about to be made, the stack
// selected on the sell page and the sale done. vendor_check.py checks the
// log, the trees and the pictures, with the merchant's server's records.
void VendorHalf(RoadContext &road) {
    RoadCheck(road, RoadPeerSay(road, "shopper on", "shopper") == "shopper on", "the account lists Shopper");
    const auto count = [&](const char *name) {
        const auto counts = RoadPeerCounts(road);
        const auto found = counts.find(name);
        return found == counts.end() ? uint64_t(0) : found->second;
    };
    const uint64_t shopBefore = count("shop");
    // After the look's picture, the inventory key opens the inventory
    // window, captured once its equipment page has shown a few frames.
    const RoadRun look = ShopRun(road, "look", {kRoadGameView + "+20 key I\n# the inventory window"},
                                 {{kRoadGameView + "+20", road.root + "/vendor-look"},
                                  {"InvEquipment+3", road.root + "/vendor-inventory"}});
    RoadCheck(road, count("shop") == shopBefore + 1, "the merchant's server served one client");
    const auto logged = [&](const std::string &line) { return look.output.find(line) != std::string::npos; };
    RoadCheck(road, logged("Ui: roster Hero, Mirel, Shopper"), "the roster lists Shopper last");
    RoadCheck(road, logged("Game: map 41 open") && logged(" map 41 instance 0 "),
              "Shopper entered the merchant's outpost (map 41, instance type 0)");
    RoadCheck(road, logged("Game: gold 1000"), "the state lines show gold 1000");
    for (const char *item : {"Game: item 101 in bag 0 quantity 7", "Game: item 102 in bag 0 quantity 1"})
        RoadCheck(road, logged(item), std::string("the state lines show \"") + item + "\"");
    InventoryChecks(road, RoadReadFile(road.root + "/vendor-inventory.json"));
    // Where the merchant shows at the game view's frame 20.
    const std::string mark = "Game: agent " + std::to_string(kMerchantAgent) + " on screen at ";
    const size_t at = look.output.find(mark);
    int x = -1, y = -1;
    if (at != std::string::npos)
        sscanf(look.output.c_str() + at + mark.size(), "%d %d", &x, &y);
    const bool seen = x >= 0 && y >= 0;
    RoadCheck(road, seen, "the merchant's screen point is logged (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    if (seen) {
        const std::string w = "VnFrame+";
        const std::string base = road.root + "/vendor-";
        const std::vector<std::string> lines = {
            kRoadGameView + "+20 click " + std::to_string(x) + " " + std::to_string(y) + "\n# the merchant",
            Click(w + "5", kMaterialRow),
            Click(w + "8", kQuantityEdit),
            w + "9 key End",
            w + "9 key Backspace",
            w + "9 key Backspace",
            w + "9 key Backspace",
            w + "10 text 3",
            Click(w + "13", kBuyButton),
            Click(w + "40", kSellTab),
            Click(w + "50", kStackRow),
            Click(w + "61", kSellButton),
        };
        ShopRun(road, "deal", lines,
                {{w + "4", base + "open"}, {w + "12", base + "buy"}, {w + "60", base + "sell"}, {w + "90", base + "sold"}});
        std::string records = RoadPeerSay(road, "shoplog", "shoplog");
        records = records.size() > 8 ? records.substr(8) : "";
        std::vector<std::string> args = {VD_ROAD_DIR "/vendor_check.py", base + "open.log", base + "open.png",
                                         base + "buy.png", base + "sell.png", base + "sold.png", records};
        // The same deal in a window on a virtual X server, captured at the
        // purchase: the window's pixels agree with the headless picture's.
        Xvfb xvfb = StartXvfb();
        RoadCheck(road, xvfb.pid > 0, "a virtual X server (Xvfb) " + xvfb.display);
        if (xvfb.pid > 0) {
            ShopRun(road, "deal-xvfb", lines, {{w + "12", base + "xvfb-buy"}}, {"DISPLAY=" + xvfb.display});
            args.push_back(base + "xvfb-buy.png");
        }
        StopXvfb(xvfb);
        const RoadRun check = RoadStart(road, VD_ROAD_PYTHON, args, {}, 120);
        RoadCheckerLines(road, check, "vendor: ", "vendor checker");
    }
    RoadCheck(road, RoadPeerSay(road, "shopper off", "shopper") == "shopper off", "the account no longer lists Shopper");
}

void VendorStore(RoadContext &road) {
    if (!fs::exists(road.installed)) {
        RoadCheck(road, false, "an installed Vd to start");
        return;
    }
    const auto began = std::chrono::steady_clock::now();
    VendorHalf(road);
    StoreStart(road);
    const double took =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count()) /
        1000.0;
    printf("   -- the stage took %.2f s\n", took);
    RoadCheck(road, took < 60.0, "the stage took under 60 s");
}

RoadStageAdd s_vendorStore("frontend",
                           "vendor-store: Shopper at the merchant's outpost, the in-game store opened at character "
                           "select, headless",
                           VendorStore, RoadRuns::ReleaseOnly);

}  // namespace
