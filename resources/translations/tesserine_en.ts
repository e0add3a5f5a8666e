<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>tesserine</name>
    <message id="about.credits.unavailable">
        <source>The credits could not be loaded.</source>
        <translation>The credits could not be loaded.</translation>
    </message>
    <message id="about.link.privacy">
        <source>Privacy</source>
        <translation>Privacy</translation>
    </message>
    <message id="about.link.support">
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message id="about.link.website">
        <source>Website</source>
        <translation>Website</translation>
    </message>
    <message id="about.title">
        <source>About Tesserine</source>
        <translation>About Tesserine</translation>
    </message>
    <message id="about.version">
        <source>Version %1 (%2)</source>
        <translation>Version %1 (%2)</translation>
    </message>
    <message id="alertAlreadyRunningMessage">
        <source>Another session of this account, such as a second login or a remote desktop, uses the same clipboard history. Quit Tesserine there to use it here.</source>
        <translation>Another session of this account, such as a second login or a remote desktop, uses the same clipboard history. Quit Tesserine there to use it here.</translation>
    </message>
    <message id="alertAlreadyRunningTitle">
        <source>Tesserine is already running for this account</source>
        <translation>Tesserine is already running for this account</translation>
    </message>
    <message id="alertMustBeInApplicationsFolderMessage">
        <source>Tesserine runs only from an applications folder, such as ~/.local/bin, /usr/bin or /opt. Install it there (bash scripts/run.sh does) and start it again.</source>
        <translation>Tesserine runs only from an applications folder, such as ~/.local/bin, /usr/bin or /opt. Install it there (bash scripts/run.sh does) and start it again.</translation>
    </message>
    <message id="alertMustBeInApplicationsFolderTitle">
        <source>Install Tesserine before you run it</source>
        <translation>Install Tesserine before you run it</translation>
    </message>
    <message id="archive.file">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="archive.image">
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message id="archive.title">
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message id="board.apps.empty">
        <source>No applications yet</source>
        <translation>No applications yet</translation>
    </message>
    <message id="board.apps.unknown">
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message id="board.arrange">
        <source>Arrange</source>
        <translation>Arrange</translation>
    </message>
    <message id="board.chooseApps">
        <source>Apps</source>
        <translation>Apps</translation>
    </message>
    <message id="board.deleteAll">
        <source>Delete All</source>
        <translation>Delete All</translation>
    </message>
    <message id="board.welcome.message">
        <source>Copy something in any application and it appears here as a tile. Click a tile to copy it again.</source>
        <translation>Copy something in any application and it appears here as a tile. Click a tile to copy it again.</translation>
    </message>
    <message id="board.welcome.title">
        <source>Your board is empty</source>
        <translation>Your board is empty</translation>
    </message>
    <message id="buttonOK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="buttonQuit">
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message id="filter.showAll">
        <source>Show All</source>
        <translation>Show All</translation>
    </message>
    <message id="format.bold">
        <source>Bold</source>
        <translation>Bold</translation>
    </message>
    <message id="format.help.bold">
        <source>Bold (Ctrl+B)</source>
        <translation>Bold (Ctrl+B)</translation>
    </message>
    <message id="format.help.italic">
        <source>Italic (Ctrl+I)</source>
        <translation>Italic (Ctrl+I)</translation>
    </message>
    <message id="format.help.strikethrough">
        <source>Strikethrough</source>
        <translation>Strikethrough</translation>
    </message>
    <message id="format.help.underline">
        <source>Underline (Ctrl+U)</source>
        <translation>Underline (Ctrl+U)</translation>
    </message>
    <message id="format.italic">
        <source>Italic</source>
        <translation>Italic</translation>
    </message>
    <message id="format.strikethrough">
        <source>Strikethrough</source>
        <translation>Strikethrough</translation>
    </message>
    <message id="format.underline">
        <source>Underline</source>
        <translation>Underline</translation>
    </message>
    <message id="help.app">
        <source>Tesserine Help</source>
        <translation>Tesserine Help</translation>
    </message>
    <message id="help.license">
        <source>Licence Agreement</source>
        <translation>Licence Agreement</translation>
    </message>
    <message id="help.site">
        <source>Tesserine Website</source>
        <translation>Tesserine Website</translation>
    </message>
    <message id="help.support">
        <source>Contact Support</source>
        <translation>Contact Support</translation>
    </message>
    <message id="menu.about">
        <source>About Tesserine</source>
        <translation>About Tesserine</translation>
    </message>
    <message id="menu.checkUpdates">
        <source>Check for Updates…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message id="menu.settings">
        <source>Settings…</source>
        <translation>Settings…</translation>
    </message>
    <message id="ratingShare.title">
        <source>Enjoying %1?</source>
        <translation>Enjoying %1?</translation>
    </message>
    <message id="settings.default.choice">
        <source>%1 (default)</source>
        <translation>%1 (default)</translation>
    </message>
    <message id="settings.default.off">
        <source>Off by default</source>
        <translation>Off by default</translation>
    </message>
    <message id="settings.default.on">
        <source>On by default</source>
        <translation>On by default</translation>
    </message>
    <message id="settings.hideAfterCopy.subtitle">
        <source>Hide the board half a second after a tile is copied.</source>
        <translation>Hide the board half a second after a tile is copied.</translation>
    </message>
    <message id="settings.hideAfterCopy.title">
        <source>Hide after copying</source>
        <translation>Hide after copying</translation>
    </message>
    <message id="settings.hugeCopies.subtitle">
        <source>Keep texts and images larger than 25 MB or 50 megapixels.</source>
        <translation>Keep texts and images larger than 25 MB or 50 megapixels.</translation>
    </message>
    <message id="settings.hugeCopies.title">
        <source>Keep huge copies</source>
        <translation>Keep huge copies</translation>
    </message>
    <message id="settings.launchAtLogin.subtitle">
        <source>Start Tesserine when you log in.</source>
        <translation>Start Tesserine when you log in.</translation>
    </message>
    <message id="settings.launchAtLogin.title">
        <source>Launch at login</source>
        <translation>Launch at login</translation>
    </message>
    <message id="settings.plainText.subtitle">
        <source>Copy rich text tiles back without their formatting.</source>
        <translation>Copy rich text tiles back without their formatting.</translation>
    </message>
    <message id="settings.plainText.title">
        <source>Copy as plain text</source>
        <translation>Copy as plain text</translation>
    </message>
    <message id="settings.tileSize.large">
        <source>Large</source>
        <translation>Large</translation>
    </message>
    <message id="settings.tileSize.medium">
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message id="settings.tileSize.small">
        <source>Small</source>
        <translation>Small</translation>
    </message>
    <message id="settings.tileSize.subtitle">
        <source>The size of new tiles and of the grid they are placed on.</source>
        <translation>The size of new tiles and of the grid they are placed on.</translation>
    </message>
    <message id="settings.tileSize.title">
        <source>Tile size</source>
        <translation>Tile size</translation>
    </message>
    <message id="settings.tiles.subtitle">
        <source>Older tiles move to the archive.</source>
        <translation>Older tiles move to the archive.</translation>
    </message>
    <message id="settings.tiles.title">
        <source>Tiles on the board</source>
        <translation>Tiles on the board</translation>
    </message>
    <message id="settings.windowTitle">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="settingsTabGeneralTitle">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="settingsTabUpdatesTitle">
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message id="tile.close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="tile.color">
        <source>Colour</source>
        <translation>Colour</translation>
    </message>
    <message id="tile.color.azure">
        <source>Azure</source>
        <translation>Azure</translation>
    </message>
    <message id="tile.color.blue">
        <source>Blue</source>
        <translation>Blue</translation>
    </message>
    <message id="tile.color.coral">
        <source>Coral</source>
        <translation>Coral</translation>
    </message>
    <message id="tile.color.green">
        <source>Green</source>
        <translation>Green</translation>
    </message>
    <message id="tile.color.lavender">
        <source>Lavender</source>
        <translation>Lavender</translation>
    </message>
    <message id="tile.color.mint">
        <source>Mint</source>
        <translation>Mint</translation>
    </message>
    <message id="tile.color.nearBlack">
        <source>Black</source>
        <translation>Black</translation>
    </message>
    <message id="tile.color.orange">
        <source>Orange</source>
        <translation>Orange</translation>
    </message>
    <message id="tile.color.peach">
        <source>Peach</source>
        <translation>Peach</translation>
    </message>
    <message id="tile.color.panelTitle">
        <source>Tile Colour</source>
        <translation>Tile Colour</translation>
    </message>
    <message id="tile.color.pink">
        <source>Pink</source>
        <translation>Pink</translation>
    </message>
    <message id="tile.color.system">
        <source>More Colours…</source>
        <translation>More Colours…</translation>
    </message>
    <message id="tile.color.turquoise">
        <source>Turquoise</source>
        <translation>Turquoise</translation>
    </message>
    <message id="tile.color.violet">
        <source>Violet</source>
        <translation>Violet</translation>
    </message>
    <message id="tile.color.white">
        <source>White</source>
        <translation>White</translation>
    </message>
    <message id="tile.color.yellow">
        <source>Yellow</source>
        <translation>Yellow</translation>
    </message>
    <message id="tile.copied">
        <source>Copied</source>
        <translation>Copied</translation>
    </message>
    <message id="tile.done">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="tile.edit">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="tile.help.close">
        <source>Delete this tile</source>
        <translation>Delete this tile</translation>
    </message>
    <message id="tile.help.color">
        <source>Choose the tile's colour</source>
        <translation>Choose the tile's colour</translation>
    </message>
    <message id="tile.help.done">
        <source>Finish editing</source>
        <translation>Finish editing</translation>
    </message>
    <message id="tile.help.edit">
        <source>Edit the text</source>
        <translation>Edit the text</translation>
    </message>
    <message id="tile.help.makeRich">
        <source>Turn into rich text that can be formatted</source>
        <translation>Turn into rich text that can be formatted</translation>
    </message>
    <message id="tile.help.ocr">
        <source>Add the text found in this image as a new tile</source>
        <translation>Add the text found in this image as a new tile</translation>
    </message>
    <message id="tile.help.pin">
        <source>Keep this tile on the board</source>
        <translation>Keep this tile on the board</translation>
    </message>
    <message id="tile.help.removeFormatting">
        <source>Turn into plain text</source>
        <translation>Turn into plain text</translation>
    </message>
    <message id="tile.help.unpin">
        <source>Let this tile move to the archive</source>
        <translation>Let this tile move to the archive</translation>
    </message>
    <message id="tile.makeRich">
        <source>Make Rich</source>
        <translation>Make Rich</translation>
    </message>
    <message id="tile.ocr">
        <source>Add Text</source>
        <translation>Add Text</translation>
    </message>
    <message id="tile.pin">
        <source>Pin</source>
        <translation>Pin</translation>
    </message>
    <message id="tile.removeFormatting">
        <source>Remove Formatting</source>
        <translation>Remove Formatting</translation>
    </message>
    <message id="tile.unpin">
        <source>Unpin</source>
        <translation>Unpin</translation>
    </message>
    <message id="updates.alert.ignore">
        <source>Ignore</source>
        <translation>Ignore</translation>
    </message>
    <message id="updates.alert.openPage">
        <source>Open Download Page</source>
        <translation>Open Download Page</translation>
    </message>
    <message id="updates.alert.unavailable.message">
        <source>Tesserine %1 could not reach the update server. Check your connection, or look for a new version on the download page.</source>
        <translation>Tesserine %1 could not reach the update server. Check your connection, or look for a new version on the download page.</translation>
    </message>
    <message id="updates.alert.unavailable.title">
        <source>Could not check for updates</source>
        <translation>Could not check for updates</translation>
    </message>
    <message id="updates.alert.upToDate.message">
        <source>%1 is the newest version.</source>
        <translation>%1 is the newest version.</translation>
    </message>
    <message id="updates.alert.upToDate.title">
        <source>You're up to date</source>
        <translation>You're up to date</translation>
    </message>
    <message id="updates.automatic.subtitle">
        <source>Look for a new version each time Tesserine starts.</source>
        <translation>Look for a new version each time Tesserine starts.</translation>
    </message>
    <message id="updates.automatic.title">
        <source>Check automatically</source>
        <translation>Check automatically</translation>
    </message>
    <message id="updates.lastChecked">
        <source>Last checked</source>
        <translation>Last checked</translation>
    </message>
    <message id="updates.manual.button">
        <source>Check for Updates</source>
        <translation>Check for Updates</translation>
    </message>
    <message id="updates.manual.title">
        <source>Check now</source>
        <translation>Check now</translation>
    </message>
    <message id="updates.section.automatic">
        <source>Automatic</source>
        <translation>Automatic</translation>
    </message>
    <message id="updates.section.manual">
        <source>Manual</source>
        <translation>Manual</translation>
    </message>
    <message id="updates.window.cancel">
        <source>Not Now</source>
        <translation>Not Now</translation>
    </message>
    <message id="updates.window.versionLine">
        <source>Version %1 is available. You have version %2.</source>
        <translation>Version %1 is available. You have version %2.</translation>
    </message>
    <message id="tile.filesCount" numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message id="ratingShare.stars" numerus="yes">
        <source>%n stars</source>
        <translation>
            <numerusform>%n star</numerusform>
            <numerusform>%n stars</numerusform>
        </translation>
    </message>
    <message id="menu.edit">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="menu.window">
        <source>Window</source>
        <translation>Window</translation>
    </message>
    <message id="menu.help">
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message id="menu.hide">
        <source>Hide Tesserine</source>
        <translation>Hide Tesserine</translation>
    </message>
    <message id="menu.hideOthers">
        <source>Hide Others</source>
        <translation>Hide Others</translation>
    </message>
    <message id="menu.showAll">
        <source>Show All</source>
        <translation>Show All</translation>
    </message>
    <message id="menu.quit">
        <source>Quit Tesserine</source>
        <translation>Quit Tesserine</translation>
    </message>
    <message id="menu.undo">
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message id="menu.redo">
        <source>Redo</source>
        <translation>Redo</translation>
    </message>
    <message id="menu.cut">
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message id="menu.copy">
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message id="menu.paste">
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message id="menu.pasteAsPlainText">
        <source>Paste as Plain Text</source>
        <translation>Paste as Plain Text</translation>
    </message>
    <message id="menu.delete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="menu.selectAll">
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message id="menu.minimize">
        <source>Minimise</source>
        <translation>Minimise</translation>
    </message>
    <message id="menu.zoom">
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message id="menu.close">
        <source>Close Window</source>
        <translation>Close Window</translation>
    </message>
    <message id="menu.showBoard">
        <source>Show Board</source>
        <translation>Show Board</translation>
    </message>
    <message id="menu.bringAllToFront">
        <source>Bring All to Front</source>
        <translation>Bring All to Front</translation>
    </message>
</context>
</TS>
