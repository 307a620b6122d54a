// What the start-up log says about constant tables whose data is not all
// supplied yet: their accessors answer the tables' "none" values for the
// rows that are missing.
#include "Base/rtl/Log.h"
#include "Const/ConstFilterChatTrie.h"
#include "Const/ConstInt.h"

void ConstLogIncompleteTables() {
    const IConst::TableStatus tables[] = {
        IConstTxtEmb::Status(),    IConstEffect::Status(),       IConstSkill::Status(),
        IConstMission::Status(),   IConstMission::PageStatus(),  IConstWorldMap::Status(),
        IConstSealedDeck::Status(), IConstText::FileStatus(),   IConstText::SecuredStatus(),
        IConstFont::Status(),
        IConstStore::Status(),     IConstItemPvp::ItemStatus(),  IConstItemPvp::UpgradeStatus(),
        IConstCredits::Status(),   IConstManifest::Status(0),    IConstManifest::Status(1),
        IConstManifest::Status(2), IConstManifest::MusicStatus(),
        IConstItem::NamePartStatus(), IConstItem::KindStatus(), IConstItem::RecipeStatus(),
        IConstItem::BookStatus(), IConstItem::PreviewStatus(), IConstItem::DyeStatus(),
        IConstColorSkin::Status(), IConstColorHair::Status(), IConstCostume::Status(),
        IConstComposite::Status(), IConstFilterChat::Status(), IConstChar::FactionStatus(),
    };
    for (const IConst::TableStatus &table : tables)
        if (table.supplied < table.total)
            LogPrintf(1, "Constant table incomplete: %s, %u of %u supplied", table.name, table.supplied,
                      table.total);
}
