// The program records are plain values; what matters is the state a session starts from.
#include "library/TAppSetupDataRec.h"
#include "library/TDepTreeNode.h"
#include "library/TFolderTreeNode.h"
#include "library/TUserTreeNode.h"
#include "library/TzDocInfo.h"
#include "library/TzSecUserInfo.h"

#include <gtest/gtest.h>

TEST(ProgramRecords, StartAsNobodyWithNoRights)
{
    TzSecUserInfo user;
    EXPECT_EQ(user.User_id, 0); // nobody logged in
    EXPECT_FALSE(user.secDoc.CanAdd || user.secFolder.CanDel || user.secUser.CanEditPerm ||
                 user.secTreat.CanLock);
    TAppSetupDataRec settings;
    EXPECT_EQ(settings.Mail.sendTime, "00:00");
    EXPECT_FALSE(settings.AllowMailSender);
    EXPECT_FALSE(settings.TimeAM_PM);
    TzDocInfo doc;
    EXPECT_EQ(doc.Status_date, 0);
    TFolderTreeNode folder;
    TDepTreeNode dept;
    TUserTreeNode node;
    EXPECT_EQ(folder.Folder_id + dept.Firm_ID + node.User_ID, 0);
}
