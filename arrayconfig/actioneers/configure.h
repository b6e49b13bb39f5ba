// CConfigActioneer: applies a Configure script with Method Custom. For every
// matched controller it creates arrays or picks existing ones, creates the
// logical drives of each, and then applies the controller settings; beyond
// the clear the script or the reset flag asks for it deletes nothing except
// an array it made itself and left without a logical drive.
#pragma once

#include <string>

#include "actioneers/actioneer.h"

class CConfigActioneer : public CActioneer {
public:
    explicit CConfigActioneer(CError* error);
    ~CConfigActioneer() override;

    void run() override;

    bool configureArray(ScriptControllerSection* arraySection, ActioneerDevice& array);
    bool configureLogicalDrive(ScriptControllerSection* driveSection, ActioneerDevice array, bool sspEnabled,
                               bool automaticPath);
    bool createLogicalDrive(ActioneerDevice array, unsigned short repeat, std::string number, std::string raid,
                            std::string parityGroups, std::string stripBlocks, std::string sectors, std::string size,
                            std::string sizeBlocks, std::string accelerator, std::string rpi, bool caching,
                            std::string cachedDriveId);

    // Whether the run clears the section's controller first: the reset flag,
    // or ClearConfigurationWithDataLoss= YES.
    bool clearsConfiguration(ScriptControllerSection* record) const;
    // The section's arrays and logical drives against what the controller
    // would offer once cleared; false, with the entry made, when one of them
    // cannot be created, so that the clear is not made.
    bool checkBeforeClear(ScriptControllerSection* record);
};

// The number a new array of the controller would get: one above the highest.
int getNextArrayNumber(ActioneerDevice controller);
// The logical-drive count of the device's parent (an array's controller).
int getParentLogicalDriveCount(ActioneerDevice device);
// A strip size in kilobytes (a multiple of 8 from 8 to 4096) as its block
// count; empty for any other size.
std::string stripSizeKilobytesToBlocks(const std::string& text);
std::string blocksToStripSizeKilobytes(const std::string& text);
// SIZEBLOCKS as given; else the maximum for an empty size, "*", "MAX" and
// "MAXMBR" (at most 2^32 blocks); else SIZE megabytes in blocks. The caller
// has checked that SIZE is a number whose block count fits.
unsigned long long computeRequestedBlocks(const std::string& size, const std::string& sizeBlocks,
                                          const std::string& maxBlocks);
// Whether a SIZE value is one of the words or a megabyte count whose block
// count, times repeat, fits in 64 bits.
bool isValidSizeValue(const std::string& size, unsigned long long repeat);
