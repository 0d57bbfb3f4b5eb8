#pragma once
// Names of the shared pictures, by their index in the picture lists.

// Button pictures (32 x 16, picture left-aligned in 16 x 16).
enum TButtonPicture : int {
    BtnOk,
    BtnCancel, // also "clear"
    BtnAdd,
    BtnRemove,
    BtnSave,
    BtnLoad,
    BtnConnect,
    BtnSettings,
    BtnInfo,
    BtnWindow,
    BtnExit,
    BtnCounters,
    BtnConfigure,
    ButtonPictureCount
};

// Tool bar pictures (32 x 32).
enum TToolPicture : int {
    ToolDisconnected,
    ToolConnected,
    ToolSettings,
    ToolOpen,
    ToolReceiveList,
    ToolAnalogInstrument,
    ToolOscillogram,
    ToolBitIndicator,
    ToolValueDisplay,
    ToolSendList,
    ToolSignalPlot,
    ToolRecord,
    ToolPictureCount
};

// Check box pictures (12 x 12).
enum TCheckerPicture : int {
    CheckEmpty,
    CheckMark,
    CheckLetterT,
    CheckLetterR,
    CheckLetterA,
    CheckerPictureCount
};
