#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Base/os/HandleTable.h"
#include "TestSupport/TestSupport.h"

namespace {

struct Counted : CHandleObject {
    explicit Counted(int *deletes) : deletes(deletes) {}
    ~Counted() override { ++*deletes; }
    int *deletes;
};

constexpr HandleAccessKey kFile = HandleKey("file");

std::unique_ptr<CHandleTable> NewTable() {
    return std::make_unique<CHandleTable>();
}

}  // namespace

TEST(Handle, KeysAreFourCharacterConstantsWithTheFirstCharacterOnTop) {
    EXPECT_EQ(HandleKey("file"), 0x66696C65u);
    EXPECT_EQ(HandleKey("cmd"), 0x00636D64u);
    EXPECT_EQ(HandleKey("mdl "), 0x6D646C20u);
}

TEST(Handle, FirstPageHandsOutSlotZeroThenFromTheTopDown) {
    auto table = NewTable();
    int deletes = 0;
    auto *object = new Counted(&deletes);
    HHandle a = table->Create(object, "HFile", kFile, nullptr, nullptr);
    HHandle b = table->Create(object, "HFile", kFile, nullptr, nullptr);
    HHandle c = table->Create(object, "HFile", kFile, nullptr, nullptr);
    EXPECT_EQ(table->PageCount(), 1u);
    EXPECT_EQ(CHandleTable::IndexOf(a), 0u);
    EXPECT_EQ(CHandleTable::IndexOf(b), 255u);
    EXPECT_EQ(CHandleTable::IndexOf(c), 254u);
    EXPECT_EQ(object->RefCount(), 3u);
    table->Close(a);
    table->Close(b);
    EXPECT_EQ(deletes, 0);
    table->Close(c);
    EXPECT_EQ(deletes, 1) << "the last close deletes the object";
    EXPECT_EQ(table->OpenCount(), 0u);
    EXPECT_EQ(table->PageCount(), 1u) << "pages are kept for the whole run";
}

TEST(Handle, AClosedRecordWaitsUntilTheOtherFreeListRunsDry) {
    auto table = NewTable();
    int deletes = 0;
    auto *object = new Counted(&deletes);
    object->AddRef();  // keep it alive across the closes
    HHandle first = table->Create(object, "HFile", kFile, nullptr, nullptr);
    const uint32_t closedIndex = CHandleTable::IndexOf(first);
    table->Close(first);
    // 255 records are still waiting on the list being taken from; only then
    // does the closed record come back.
    std::vector<HHandle> open;
    for (int i = 0; i < 255; ++i) {
        open.push_back(table->Create(object, "HFile", kFile, nullptr, nullptr));
        ASSERT_NE(CHandleTable::IndexOf(open.back()), closedIndex) << i;
    }
    HHandle reused = table->Create(object, "HFile", kFile, nullptr, nullptr);
    EXPECT_EQ(CHandleTable::IndexOf(reused), closedIndex);
    EXPECT_EQ(table->PageCount(), 1u);
    EXPECT_NE(reused, first) << "the generation tells the two apart";
    EXPECT_ASSERTS(table->GetObject(first, kFile)) << "a stale handle fails even though its record is open again";
    EXPECT_EQ(table->GetObject(reused, kFile), object);
    HHandle next = table->Create(object, "HFile", kFile, nullptr, nullptr);
    EXPECT_EQ(table->PageCount(), 2u) << "every record open: a new page";
    EXPECT_EQ(CHandleTable::IndexOf(next), 256u);
    for (HHandle h : open)
        table->Close(h);
    table->Close(reused);
    table->Close(next);
    object->Release();
    EXPECT_EQ(deletes, 1);
}

TEST(Handle, KeyCheckAndClosedHandlesFailLoudly) {
    auto table = NewTable();
    int deletes = 0;
    auto *object = new Counted(&deletes);
    HHandle keyed = table->Create(object, "HFile", kFile, nullptr, nullptr);
    HHandle open = table->Create(object, "HRiff", 0, nullptr, nullptr);
    EXPECT_EQ(table->GetObject(nullptr, kFile), nullptr);
    EXPECT_EQ(table->GetObject(keyed, kFile), object);
    try {
        table->GetObject(keyed, 0);
        ADD_FAILURE() << "key 0 on a keyed handle must fail";
    } catch (const EdAssertError &e) {
        EXPECT_NE(std::string(e.what()).find("accessKey (0x0) != rec->accessKey (0x66696c65)"), std::string::npos)
            << e.what();
    }
    EXPECT_ASSERTS(table->GetObject(keyed, HandleKey("cmd")));
    EXPECT_EQ(table->GetObject(open, 0), object) << "any key passes a record created without one";
    EXPECT_EQ(table->GetObject(open, HandleKey("grdv")), object);
    table->Close(keyed);
    EXPECT_ASSERTS(table->GetObject(keyed, kFile));
    EXPECT_ASSERTS(table->Close(keyed));
    EXPECT_ASSERTS(table->Duplicate(keyed));
    EXPECT_ASSERTS(table->Close(nullptr));
    EXPECT_ASSERTS(table->Create(nullptr, "HFile", kFile, nullptr, nullptr));
    EXPECT_ASSERTS(table->GetObject(reinterpret_cast<HHandle>(uintptr_t{0x12345678}), kFile)) << "not a record";
    table->Close(open);
    EXPECT_EQ(deletes, 1);
}

TEST(Handle, DuplicateSharesTheObjectAndCallsBothCallbacks) {
    auto table = NewTable();
    int deletes = 0;
    static int closes;
    static HandleRec *dupOriginal;
    static HHandle dupNew;
    closes = 0;
    auto onClose = [](HandleRec *rec) {
        EXPECT_EQ(rec->object.load(), nullptr);
        EXPECT_STREQ(rec->typeName, "HArchive");
        ++closes;
    };
    auto onDup = [](HandleRec *original, HHandle copy) {
        dupOriginal = original;
        dupNew = copy;
    };
    auto *object = new Counted(&deletes);
    HHandle h = table->Create(object, "HArchive", kFile, onClose, onDup);
    HHandle d = table->Duplicate(h);
    EXPECT_NE(d, h);
    EXPECT_EQ(dupOriginal, table->Record(h));
    EXPECT_EQ(dupNew, d);
    EXPECT_EQ(table->Record(d)->typeName, table->Record(h)->typeName);
    EXPECT_EQ(table->GetObject(d, kFile), object);
    EXPECT_EQ(object->RefCount(), 2u);
    table->Close(h);
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(closes, 1);
    table->Close(d);
    EXPECT_EQ(deletes, 1) << "deleted exactly once, at the second close";
    EXPECT_EQ(closes, 2);
}

TEST(Handle, ReleasingAnUnreferencedObjectIsAFailedAssertion) {
    struct Plain : CHandleObject {};
    Plain *q = new Plain;
    EXPECT_ASSERTS(q->Release());
    q->AddRef();  // the failed release had already counted down past 0
    delete q;
}

TEST(HandleDeathTest, DestroyingAReferencedObjectEndsTheProgram) {
    struct Plain : CHandleObject {};
    EXPECT_EXIT(
        {
            RealAssertScope real;
            Plain *p = new Plain;
            p->AddRef();
            delete p;
        },
        testing::ExitedWithCode(1), "Handle.h");
}

TEST(Handle, ProgramTableWorksAcrossThreads) {
    int deletes = 0;
    auto *shared = new Counted(&deletes);
    HHandle root = HandleCreate(shared, "HFile", kFile, nullptr, nullptr);
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                HHandle d = HandleDuplicate(root);
                if (HandleGetObject(d, kFile) != shared || HandleGetObject(root, kFile) != shared)
                    ++bad;
                HandleClose(d);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(shared->RefCount(), 1u);
    HandleCloseSafe(root);
    HandleCloseSafe(nullptr);
    EXPECT_EQ(deletes, 1);
}

TEST(Handle, KindWrapperChecksTheKindOfEveryHandle) {
    VD_DECLARE_HANDLE(HTestFile);
    VD_DECLARE_HANDLE(HTestKey);
    using FileKind = THandleKind<HTestFile, Counted, HandleKey("file")>;
    using KeyKind = THandleKind<HTestKey, Counted, HandleKey("cryp")>;
    int deletes = 0;
    auto *object = new Counted(&deletes);
    HTestFile f = FileKind::Create(object, "HFile");
    EXPECT_EQ(FileKind::Get(f), object);
    EXPECT_ASSERTS(KeyKind::Get(reinterpret_cast<HTestKey>(f)));
    HTestFile g = FileKind::Duplicate(f);
    FileKind::Close(f);
    FileKind::CloseSafe(g);
    EXPECT_EQ(deletes, 1);
}
