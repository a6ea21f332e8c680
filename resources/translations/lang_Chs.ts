<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CUpdateModelEx</name>
    <message>
        <source>@context:CUpdateModelEx</source>
        <translation type="obsolete">@context:CUpdateModelEx</translation>
    </message>
</context>
<context>
    <name>COnlineUpgradeForm</name>
    <message>
        <source>@context:COnlineUpgradeForm</source>
        <translation type="obsolete">@context:COnlineUpgradeForm</translation>
    </message>
</context>
<context>
    <name>DialogTitle</name>
    <message>
        <source>@context:DialogTitle</source>
        <translation type="obsolete">@context:DialogTitle</translation>
    </message>
</context>
<context>
    <name>LoadingForm</name>
    <message>
        <source>@context:LoadingForm</source>
        <translation type="obsolete">@context:LoadingForm</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>@context:Settings</source>
        <translation type="obsolete">@context:Settings</translation>
    </message>
</context>
<context>
    <name>SimulatorWindow</name>
    <message>
        <source>@context:SimulatorWindow</source>
        <translation type="obsolete">@context:SimulatorWindow</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>@context:TitleBar</source>
        <translation type="obsolete">@context:TitleBar</translation>
    </message>
</context>
<context>
    <name>WaitWidget</name>
    <message>
        <source>@context:WaitWidget</source>
        <translation type="obsolete">@context:WaitWidget</translation>
    </message>
</context>
<context>
    <name>Widget</name>
    <message>
        <source>@context:Widget</source>
        <translation type="obsolete">@context:Widget</translation>
    </message>
</context>
<context>
    <name>UpgradeSequence</name>
    <message>
        <source>Switching to upgrade mode</source>
        <translation>正在切换到升级模式</translation>
    </message>
    <message>
        <source>Copying package</source>
        <translation>正在复制升级包</translation>
    </message>
    <message>
        <source>Installing on the camera</source>
        <translation>正在摄像头上安装</translation>
    </message>
    <message>
        <source>Waiting for the camera</source>
        <translation>正在等待摄像头</translation>
    </message>
    <message>
        <source>Verifying</source>
        <translation>正在校验</translation>
    </message>
</context>
</TS>
