<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CUpdateModelEx</name>
    <message>
        <source>Device name</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>Pre-upgrade version</source>
        <translation>升级前版本</translation>
    </message>
    <message>
        <source>Upgrade version</source>
        <translation>升级版本</translation>
    </message>
    <message>
        <source>Upgrade results</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Upgrade succeeded</source>
        <translation>升级成功</translation>
    </message>
    <message>
        <source>Upgrade failed</source>
        <translation>升级失败</translation>
    </message>
</context>
<context>
    <name>COnlineUpgradeForm</name>
    <message>
        <source>Upgrade</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Current Version</source>
        <translation>当前版本</translation>
    </message>
    <message>
        <source>Discovery Version</source>
        <translation>发现版本</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>正在下载...</translation>
    </message>
    <message>
        <source>Start upgrade</source>
        <translation>开始升级</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>饱和度</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>锐度</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>镜像</translation>
    </message>
    <message>
        <source>Light Switch</source>
        <translation>灯光开关</translation>
    </message>
    <message>
        <source>Light Mode</source>
        <translation>灯光模式</translation>
    </message>
    <message>
        <source>Line Frequency</source>
        <translation>市电频率</translation>
    </message>
    <message>
        <source>H.264/H.265 Capability</source>
        <translation>H.264/H.265能力</translation>
    </message>
    <message>
        <source>Restore Defaults Parameter</source>
        <translation>恢复默认参数</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>On</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>标准</translation>
    </message>
    <message>
        <source>Soft</source>
        <translation>柔和</translation>
    </message>
    <message>
        <source>Pri anti-overexp 50Hz</source>
        <translation>优先防过曝50Hz</translation>
    </message>
    <message>
        <source>Pri anti-overexp 60Hz</source>
        <translation>优先防过曝60Hz</translation>
    </message>
    <message>
        <source>Pri anti-flicker 50Hz</source>
        <translation>优先防闪烁50Hz</translation>
    </message>
    <message>
        <source>Pri anti-flicker 60Hz</source>
        <translation>优先防闪烁60Hz</translation>
    </message>
    <message>
        <source>When H.264/H.265 capability is on, the device capability set device reported will contain H.264/H.265.
As a result, it may cause some software not to work properly (such as Lync).
And it does not mean that the current video stream format is H.264/H.265. The actual video stream depends on software selection.
</source>
        <translation>当H.264/H.265能力开启时，设备上报的能力集将包含H.264/H.265。
这可能会导致一些软件不能正常工作（如：Lync）。
同时，这并不意味着当前的视频流格式是H.264/H.265。实际的视频流格式取决于软件设置。</translation>
    </message>
</context>
<context>
    <name>SimControlWindow</name>
    <message>
        <source>Simulated camera</source>
        <translation>模拟摄像头</translation>
    </message>
    <message>
        <source>Plug in</source>
        <translation>插入</translation>
    </message>
    <message>
        <source>Unplug</source>
        <translation>拔出</translation>
    </message>
    <message>
        <source>Drive mode</source>
        <translation>U盘模式</translation>
    </message>
    <message>
        <source>Next two exchanges fail</source>
        <translation>接下来两次通信失败</translation>
    </message>
    <message>
        <source>Serial number not answered</source>
        <translation>不应答序列号</translation>
    </message>
    <message>
        <source>No drive after the command</source>
        <translation>命令后不出现U盘</translation>
    </message>
    <message>
        <source>Drive never goes</source>
        <translation>U盘不消失</translation>
    </message>
    <message>
        <source>Camera never returns</source>
        <translation>摄像头不再返回</translation>
    </message>
    <message>
        <source>Install gives other versions</source>
        <translation>安装后版本不符</translation>
    </message>
    <message>
        <source>Volume cannot be opened</source>
        <translation>卷无法打开</translation>
    </message>
    <message>
        <source>Well-formed replies</source>
        <translation>格式正确的应答</translation>
    </message>
    <message>
        <source>Bad header</source>
        <translation>帧头错误</translation>
    </message>
    <message>
        <source>Length 56</source>
        <translation>长度 56</translation>
    </message>
    <message>
        <source>Other command</source>
        <translation>其他命令</translation>
    </message>
    <message>
        <source>Bad check byte</source>
        <translation>校验字节错误</translation>
    </message>
    <message>
        <source>Replies</source>
        <translation>应答</translation>
    </message>
    <message>
        <source>State: %1
Version: %2
Program: %3  Boot: %4
Serial: %5</source>
        <translation>状态：%1
版本：%2
程序：%3  引导：%4
序列号：%5</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>U盘</translation>
    </message>
    <message>
        <source>no drive</source>
        <translation>无U盘</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Allocation</source>
        <translation>配置</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>min</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>max</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>恢复</translation>
    </message>
    <message>
        <source>close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>Widget</name>
    <message>
        <source>Network exception</source>
        <translation>网络异常</translation>
    </message>
    <message>
        <source>Is the latest version</source>
        <translation>已是最新版本</translation>
    </message>
    <message>
        <source>select file</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>Prepare for upgrade</source>
        <translation>准备升级</translation>
    </message>
    <message>
        <source>The upgrade process will continue for a preiod of time. Do not disconnect the cable. Are you sure to upgrade now?</source>
        <translation>升级过程将持续一段时间，请勿断开连接，确定现在升级？</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Export Succeed, File Path:</source>
        <translation>导出成功，文件路径：</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>This package is older than the installed firmware. Install it anyway?</source>
        <translation>此升级包的版本低于已安装的固件版本，仍要安装吗？</translation>
    </message>
    <message>
        <source>Save diagnostics…</source>
        <translation>保存诊断信息…</translation>
    </message>
    <message>
        <source>Save diagnostics</source>
        <translation>保存诊断信息</translation>
    </message>
    <message>
        <source>Diagnostics saved: </source>
        <translation>诊断信息已保存：</translation>
    </message>
    <message>
        <source>Export Fail</source>
        <translation>导出失败</translation>
    </message>
    <message>
        <source>The upgrade history cannot be saved to %1.</source>
        <translation>升级记录无法保存到 %1。</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Find a new version and upgrade it&gt;</source>
        <translation>发现新版本，去升级&gt;</translation>
    </message>
    <message>
        <source>Detect Updates</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Export the configuration</source>
        <translation>导出配置</translation>
    </message>
    <message>
        <source>Local Upgrade</source>
        <translation>本地升级</translation>
    </message>
    <message>
        <source>Version Upload：</source>
        <translation>上传版本：</translation>
    </message>
    <message>
        <source>Upgrade History</source>
        <translation>升级历史</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>The upgrade process may take 3-5 minutes,please wait...</source>
        <translation>升级过程可能持续3-5分钟，请稍后...</translation>
    </message>
    <message>
        <source>Device upgrade succeeded</source>
        <translation>设备升级成功</translation>
    </message>
    <message>
        <source>Device upgrade failed</source>
        <translation>设备升级失败</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Upgrade in progress</source>
        <translation>正在升级</translation>
    </message>
    <message>
        <source>A firmware upgrade is in progress. Closing now may leave the camera unusable. Close anyway?</source>
        <translation>固件升级正在进行。现在关闭可能导致摄像头无法使用。仍要关闭吗？</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Continue upgrade</source>
        <translation>继续升级</translation>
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
    <message>
        <source>The file is not a firmware package (no Version entry, or not a zip).</source>
        <translation>该文件不是固件升级包（缺少 Version 条目或不是 zip 文件）。</translation>
    </message>
    <message>
        <source>The camera did not switch to upgrade mode. Reconnect it and try again.</source>
        <translation>摄像头未切换到升级模式。请重新连接后再试。</translation>
    </message>
    <message>
        <source>The camera&apos;s drive did not go away. Reconnect the camera and try again.</source>
        <translation>摄像头的 U 盘未消失。请重新连接摄像头后再试。</translation>
    </message>
    <message>
        <source>The camera did not come back. Reconnect it and try again.</source>
        <translation>摄像头未能恢复连接。请重新连接后再试。</translation>
    </message>
    <message>
        <source>The camera reports other versions than the package&apos;s.</source>
        <translation>摄像头报告的版本与升级包不一致。</translation>
    </message>
    <message>
        <source>The package could not be copied to the camera.</source>
        <translation>无法将升级包复制到摄像头。</translation>
    </message>
    <message>
        <source>The package could not be copied to the camera: %1</source>
        <translation>无法将升级包复制到摄像头：%1</translation>
    </message>
    <message>
        <source>The package could not be downloaded. Check the connection and try again.</source>
        <translation>无法下载升级包。请检查网络连接后再试。</translation>
    </message>
</context>
</TS>
